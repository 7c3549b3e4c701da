// Fill functions of the contract reference reply records.
#include <string_view>

#include "api/trading/decoder/GatewayDecoderHub.h"
#include "api/trading/decoder/RecordFields.h"
#include "api/util/ContractYear.h"

namespace dorvane::vexa::api {

using detail::RecordFields;

// The outcome of the single reads is not examined, so a price that cannot be read does not remove
// the record from the reply. Most fill functions below work the same way and end in an
// unconditional true.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::LocalContractSettlementPriceResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.contractCode);
    f.real(1, r.settlementPrice);
    f.real(2, r.secondPrice);
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::LocalContractMultiplierResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.productCode);
    f.integer(1, r.multiplier);
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::GetDefaultContractsResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.contractCode);
    f.integer(1, r.group);
    f.integer(2, r.value);
    return true;
}

// The reply carries the traditional name before the simplified one, at indexes 1 and 2, and the
// third name last. Swapping the two indexes would compile and silently exchange the names.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::GetStockFutureNameResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.productCode);
    // Only this name is passed through TrimTextEnd here, which removes white space at its end but
    // keeps leading and inner blanks.
    r.name = detail::TrimTextEnd(f.view(3));
    f.text(2, r.nameSimplified);
    f.text(1, r.nameTraditional);
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::GetStockFutureLotSizeResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.productCode);
    f.integer(1, r.lotSize);
    return true;
}

// Splits one field into exchange and contract at the first "]". For "[EX]AB;" the bracket is at 3
// and the size is 7, so the exchange is 2 characters from position 1, "EX", and the contract is 7
// - 3 - 2 = 2 characters from position 4, "AB".
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::ForeignFuturesResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    // "[EXCH]CODE;": the opening mark and the closing character are dropped whatever they are.
    const std::wstring_view field = f.view(0);
    const std::size_t bracket = field.find(L']');
    // Without a bracket there is nothing to split at. With the bracket at 0 the unsigned bracket -
    // 1 would wrap and the rest of the field would be taken as the exchange. "[]AB;" passes and
    // gives an empty exchange.
    if (bracket == std::wstring_view::npos || bracket == 0) return false;
    r.exchangeCode = field.substr(1, bracket - 1);
    // At least one character must follow the bracket, or the unsigned length below would wrap.
    // "[EX]" therefore leaves the contract code as it was, while "[EX];" sets it to an empty text.
    if (field.size() >= bracket + 2) {
        r.contractCode = field.substr(bracket + 1, field.size() - bracket - 2);
    }
    return true;
}

// The Chinese name comes before the other name in the reply, at index 1 against index 2, so the
// indexes do not follow the order of the reads.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::FFGetContractInfoResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.commodityCode);
    f.text(2, r.name);
    f.text(1, r.nameChinese);
    f.integer(3, r.infoNumber);
    return true;
}

// Fields 0 to 3 have the same places as in FFGetContractInfoResponse; the exchange code is added
// behind them at index 4. A change of the common fields has to be made in both functions.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::FFGetContractInfo_WithExResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(4, r.exchangeCode);
    f.text(0, r.commodityCode);
    f.text(2, r.name);
    f.text(1, r.nameChinese);
    f.integer(3, r.infoNumber);
    return true;
}

// The widest record of these fill functions, with indexes up to 17; index 12 is not read. The
// reads are not in field order, so check an index against the reply, not against its neighbours.
// Unlike most others this function can refuse a record, when the feed code has no usable bracket.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::FFGetOptionContractResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.exchangeCode);
    f.text(1, r.commodityCode);
    f.text(4, r.type);
    f.text(5, r.strike);
    f.integer(2, r.year);
    // YearOfDigits works on the number just read and replaces it in place, so the read must come
    // first and the conversion must run only once.
    r.year = YearOfDigits(r.year, 2);
    // The feed code "[C]1250" becomes "C1250": the first character and the "]" are dropped.
    const std::wstring_view feed = f.view(6);
    const std::size_t bracket = feed.find(L']');
    // With the bracket at 0 the length bracket - 1 would wrap, and the text after the bracket
    // would be copied twice. The record is refused here before the contract code and the fields
    // read below it are filled, so after a false result it is only partly set.
    if (bracket == std::wstring_view::npos || bracket == 0) return false;
    // For "[C]1250" the bracket is at 2: one character from position 1 gives "C", and the text
    // from position 3 adds "1250". If nothing follows the bracket, the second substr starts
    // exactly at the end, which is allowed and adds nothing.
    r.feedCode.assign(feed.substr(1, bracket - 1));
    r.feedCode.append(feed.substr(bracket + 1));
    f.text(7, r.contractCode);
    f.text(8, r.seriesName);
    f.text(13, r.feedFolder);
    f.text(17, r.optionText);
    f.integer(3, r.month);
    f.integer(14, r.optionValue4);
    f.integer(16, r.optionValue5);
    f.integer(9, r.optionValue1);
    f.integer(10, r.optionValue2);
    f.integer(11, r.optionValue3);
    f.real(15, r.tickSize);
    return true;
}

// The id stands at index 1, between the exchange code and the names. Of the Chinese names the
// traditional one comes first, at index 3, and the simplified one follows at 4.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::FFGetOrderTypeResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.exchangeCode);
    f.text(2, r.name);
    f.text(4, r.nameSimplified);
    f.text(3, r.nameTraditional);
    f.integer(1, r.orderTypeId);
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::FFGetSpreadResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.contractCode);
    f.real(1, r.tickSize);
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::InitFFStrikePriceDecimalRepsonse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.commodityCode);
    f.integer(1, r.strikeDecimals);
    return true;
}

// The same fields as InitFFStrikePriceDecimalRepsonse at indexes 0 and 1, with the exchange code
// added at the end, not at the front as in the option contract record.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::InitFFStrikePriceDecimal_WithExRepsonse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(2, r.exchangeCode);
    f.text(0, r.commodityCode);
    f.integer(1, r.strikeDecimals);
    return true;
}

// The currency at index 3 stands between the two real numbers, value per point at 2 and exchange
// rate at 4.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::FFGetValPerPointResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.exchangeCode);
    f.text(1, r.commodityCode);
    f.text(3, r.currency);
    f.real(2, r.valuePerPoint);
    f.real(4, r.exchangeRate);
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::GetExchRateResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.productCode);
    f.text(1, r.currency);
    f.real(2, r.exchangeRate);
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::GetMarginTableResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.contractCode);
    f.real(1, r.margin);
    return true;
}

// The three parts are stored as read: the year does not pass through YearOfDigits as in the option
// contract record, and nothing here checks that they form a real date.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::GetLastTradingDateResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.integer(0, r.year);
    f.integer(1, r.month);
    f.integer(2, r.day);
    return true;
}

// The day is at index 5, not next to the month; fields 3 and 4 lie between them and are not read.
// Field 0 is kept whole as the list key.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::FFGetLastTradingDateResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.listKey);
    f.integer(1, r.year);
    f.integer(2, r.month);
    f.integer(5, r.day);
    return true;
}

// Year, month and day have the same places as in FFGetLastTradingDateResponse, but field 0 is
// stored as the commodity code and the exchange code is added at index 6.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::FFGetLastTradingDate_WithExResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(6, r.exchangeCode);
    f.text(0, r.commodityCode);
    f.integer(1, r.year);
    f.integer(2, r.month);
    f.integer(5, r.day);
    return true;
}

bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::GetOpenInterestResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.text(0, r.contractCode);
    f.integer(1, r.openInterest);
    return true;
}

// The record carries no code or other key, only two numbers, so a receiver can tell records apart
// only by their order.
bool GatewayDecoderHub::fillRecord(std::wstring_view text, std::int32_t recordEnd,
                                   const FieldStarts& starts, std::int32_t fieldCount,
                                   entity::GetIndexPreviousClosingResponse& r) {
    const RecordFields f(text, recordEnd, starts, fieldCount, kFieldSeparatorLength);
    f.integer(0, r.value1);
    f.integer(1, r.value2);
    return true;
}

}  // namespace dorvane::vexa::api
