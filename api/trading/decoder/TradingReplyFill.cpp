// Fill functions of the trading reply records and of the two "|" order replies.
#include <string_view>

#include "api/trading/decoder/GatewayDecoderHub.h"
#include "api/trading/decoder/RecordFields.h"

namespace dorvane::vexa::api {

using detail::RecordFields;

namespace {

// The local order reply and the recovered local order share members and fields.
template <typename Order>
void FillLocalOrder(const RecordFields& f, Order& r) {
    // Order supplies only the member types; the index table is the same for both replies, so
    // moving an index here moves it for the recovered orders and the live broadcast alike. An
    // index at or beyond the record's field count leaves its member at the default, so a shorter
    // text still fills what it has.
    f.text(0, r.orderNo);
    f.text(1, r.account);
    f.text(2, r.contractCode);
    f.text(3, r.orderTime);
    f.integer(4, r.side);
    f.real(5, r.price);
    f.integer(6, r.quantity);
    f.integer(7, r.tradedQuantity);
    f.text(8, r.executedTime);
    f.text(9, r.status);
    f.text(10, r.aeCode);
    f.text(11, r.referenceNo);
    // Optional, so that a field without a number stays absent instead of turning into the default
    // of a plain double.
    f.optionalReal(12, r.executedPrice);
    f.text(13, r.text13);
    f.text(14, r.inputBy);
    f.text(15, r.withdrawnBy);
    f.integer(16, r.orderType);
    f.text(17, r.message);
    f.integer(18, r.session);
}

}  // namespace

// Same members as ForeignOrderReply, but the account stands at field 2 here and at field 18 there.
// Fields 3 to 18 therefore sit one place higher than in the broadcast (contractCode is 7 here, 6
// there), while 0, 1 and 19 to 22 agree. An index cannot be copied from one table to the other
// without this shift.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::FFAllOrder_By_UserIdResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.orderNo);
    f.text(1, r.referenceNo);
    f.text(19, r.inputBy);
    f.text(3, r.text19);
    f.text(4, r.text20);
    f.integer(5, r.number23);
    f.integer(6, r.number24);
    f.text(7, r.contractCode);
    f.text(8, r.status);
    f.integer(9, r.side);
    f.integer(10, r.quantity);
    f.integer(11, r.tradedQuantity);
    f.real(12, r.price);
    f.optionalReal(13, r.executedPrice);
    f.integer(14, r.orderType);
    f.text(15, r.executedTime);
    f.text(16, r.text21);
    f.text(17, r.orderTime);
    f.text(18, r.message);
    f.text(2, r.account);
    f.text(20, r.withdrawnBy);
    f.text(21, r.aeCode);
    f.real(22, r.conditionPrice);
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::RecoverOrders_VEXA_AHFTRespsonse& r) {
    // The separator length decides where a field ends. In "A1~:~B2" the fields start at 0 and 5,
    // so field 0 ends at 5 - 3 = 2 and reads "A1"; with the bar length of 1 it would end at 4 and
    // read "A1~:".
    FillLocalOrder(RecordFields(text, recordEnd, starts, fieldCount, kFieldSeparatorLength), r);
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::LocalOrderReply& r) {
    // For "A1|B2" the starts are 0 and 3, and field 0 ends at 3 - 1 = 2.
    FillLocalOrder(RecordFields(text, recordEnd, starts, fieldCount, kBarSeparatorLength), r);
    return true;
}

// Accepts the reply even when a number does not convert, since the bound readers drop the result
// of the conversion. A caller that must refuse such a text has to ask orderReplyNumbersValid
// separately.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::ForeignOrderReply& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kBarSeparatorLength);
    f.text(0, r.orderNo);
    f.text(1, r.referenceNo);
    f.text(2, r.text19);
    f.text(3, r.text20);
    f.integer(4, r.number23);
    f.integer(5, r.number24);
    f.text(6, r.contractCode);
    f.text(7, r.status);
    f.integer(8, r.side);
    f.integer(9, r.quantity);
    f.integer(10, r.tradedQuantity);
    f.real(11, r.price);
    // A plain double here, unlike in the recovered orders: a missing or unreadable executed price
    // cannot be told from the member's default.
    f.real(12, r.executedPrice);
    f.integer(13, r.orderType);
    f.text(14, r.executedTime);
    f.text(15, r.text21);
    f.text(16, r.orderTime);
    f.text(17, r.message);
    f.text(18, r.account);
    f.text(19, r.inputBy);
    f.text(20, r.withdrawnBy);
    f.text(21, r.aeCode);
    f.real(22, r.conditionPrice);
    return true;
}

// The one fill function here that can reject a record. On false the record is already partly
// filled, with at least fields 0 to 3 written, so the caller must discard it. A record with ">",
// "B" and "SP" in fields 4 to 6 is accepted with compareDirection 1 and compareSide 1.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::RecoverStopOrders_AHFTResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.orderNumber);
    f.text(1, r.account);
    f.text(2, r.triggerContract);
    f.real(3, r.triggerPrice);
    // Exact comparisons, in field order: the first field out of its set rejects the record.
    const std::wstring_view direction = f.view(4);
    // The view is the raw field, so ">" followed by a space does not match. A missing field gives
    // an empty view and is rejected too.
    if (direction == L">") {
        r.compareDirection = 1;
    } else if (direction == L"<") {
        r.compareDirection = 0;
    } else {
        return false;
    }
    const std::wstring_view side = f.view(5);
    if (side == L"L") {
        r.compareSide = 0;
    } else if (side == L"B") {
        r.compareSide = 1;
    } else if (side == L"A") {
        r.compareSide = 2;
    } else {
        return false;
    }
    f.text(6, r.status);
    // Tested on the stored text rather than the raw view, so a refused status remains in the
    // record.
    if (r.status != L"SO" && r.status != L"SP" && r.status != L"SW") return false;
    f.text(7, r.orderContract);
    f.real(8, r.orderPrice);
    // From here on nothing rejects: a number that does not convert leaves its default and the
    // order is still delivered.
    f.integer(9, r.quantity);
    // Independent of compareSide, which comes from the letter in field 5.
    f.integer(10, r.side);
    f.text(11, r.inputBy);
    f.integer(12, r.lastInteger);
    return true;
}

// The net quantity, net price and profit are taken as sent; they are not computed from or checked
// against the bought and sold figures.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::GetAvgPriceResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.contractCode);
    f.integer(1, r.boughtQuantity);
    f.integer(2, r.soldQuantity);
    f.integer(3, r.netQuantity);
    f.real(4, r.boughtPrice);
    f.real(5, r.soldPrice);
    f.real(6, r.netPrice);
    f.real(7, r.profitLoss);
    return true;
}

// Needs a text cut by layout 10249, with 12 fields per record. Cut by the 11 fields of 10250, the
// second record would begin at the first one's field 11 and each later one would drift further.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::FFGetOpenPosition_WithLME_FFResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.exchange);
    f.text(1, r.commodity);
    f.text(2, r.year);
    f.text(3, r.month);
    f.integer(4, r.boughtQuantity);
    f.integer(5, r.soldQuantity);
    f.integer(6, r.integer6);
    f.real(7, r.boughtPrice);
    f.real(8, r.soldPrice);
    f.real(9, r.netPrice);
    f.real(10, r.profitLoss);
    f.text(11, r.text11);
    return true;
}

// The type and strike at fields 2 and 3 push year and month to 4 and 5, compared with the futures
// form. This form has no net price and no counterpart of integer6.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::FFGetOpenPosition_WithLME_FFOResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.exchange);
    f.text(1, r.commodity);
    f.text(2, r.type);
    f.text(3, r.strike);
    f.text(4, r.year);
    f.text(5, r.month);
    f.integer(6, r.boughtQuantity);
    f.integer(7, r.soldQuantity);
    f.real(8, r.boughtPrice);
    f.real(9, r.soldPrice);
    f.real(10, r.profitLoss);
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::GetAllBalance_MultiCurrResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.key);
    f.real(1, r.cheque);
    f.real(2, r.cashTransfer);
    f.real(3, r.baseBalance);
    f.real(4, r.floatingPL);
    f.real(5, r.allowance);
    f.real(6, r.marginLimit);
    f.real(7, r.margin);
    // Layout 240 cuts nine fields per record, but field 8 is not read; emptyText stays empty
    // whatever that field holds. The ninth field must still be counted in the layout, or the next
    // record would start on it.
    r.emptyText.clear();
    return true;
}

// The key is field 1, not field 0, and floatingPL comes before cashTransfer, the reverse of the
// order in the multi-currency balance.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::FFGetEquityResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.text0);
    f.text(1, r.key);
    f.real(2, r.baseBalance);
    f.real(3, r.floatingPL);
    f.real(4, r.cashTransfer);
    f.real(5, r.balance8);
    f.real(6, r.balance9);
    f.real(7, r.balance10);
    return true;
}

// Runs once per pair of fields, so a text of four fields yields two records, and with
// storeAllowance as handler the second one remains.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::FFGetAllowanceResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.real(0, r.allowance);
    f.integer(1, r.multiple);
    return true;
}

// Serves layouts 261 and 256, both eight fields wide. There is no key, so the cheque to margin
// figures sit one index lower than in GetAllBalance_MultiCurrResponse.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::SGetAllBalance_MultiCurrResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.real(0, r.cheque);
    f.real(1, r.cashTransfer);
    f.real(2, r.balance);
    f.real(3, r.floatingPL);
    f.real(4, r.allowance);
    f.real(5, r.marginLimit);
    f.real(6, r.margin);
    f.real(7, r.marginWithOutstanding);
    return true;
}

// A record needs three fields; a reply with only two is an incomplete group and yields no record
// at all.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::GetSupervisorEquityResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.real(0, r.singleTradeLimit);
    f.real(1, r.approvalEquity);
    f.real(2, r.totalApproved);
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::GetMarginCallList_WithNetOptValueResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    // Grouped by member type, not by field order. The 17 indices 0 to 16 are each read once, so
    // check the whole set when changing one.
    f.text(0, r.text1);
    f.text(1, r.text2);
    f.text(2, r.text3);
    f.text(9, r.text4);
    f.text(12, r.text5);
    f.text(13, r.text6);
    f.text(15, r.text7);
    // figure1 and figure8 can be absent; the other figures fall back to their default when the
    // field is not a number.
    f.optionalReal(3, r.figure1);
    f.real(4, r.figure2);
    f.real(5, r.figure3);
    f.real(6, r.figure4);
    f.real(7, r.figure5);
    f.real(8, r.figure6);
    f.real(14, r.figure7);
    f.optionalReal(16, r.figure8);
    f.flag(10, r.flag1);
    f.flag(11, r.flag2);
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::TradePositionInfo& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.contractCode);
    f.real(1, r.price);
    f.integer(2, r.number1);
    f.integer(3, r.number2);
    return true;
}

}  // namespace dorvane::vexa::api
