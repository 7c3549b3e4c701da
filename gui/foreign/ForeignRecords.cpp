/*
 * Copies API library objects field by field into plain records that own their text and numbers.
 * The three answer readers walk a result by index and take each item through a smart pointer;
 * ReadPositionAnswer hands its items to ReadPosition, while the others fill their lines in place.
 * The account and key of an answer stay empty optionals when absent, whereas texts read with
 * TextOrEmpty become empty strings. The functions share no state, so the order of calls does not
 * matter.
 */
#include "gui/foreign/ForeignRecords.h"

#include <memory>

#include "api/include/IOrderDetail.h"
#include "api/include/IPosition.h"
#include "api/include/IResults.h"
#include "gui/common/ApiViews.h"
#include "gui/common/ListFreshness.h"

namespace dorvane::vexa::frontend {

ForeignPosition ReadPosition(const api::IPosition& p) {
    ForeignPosition out;
    out.contractCode = TextOrEmpty(p.getContractCode());
    out.exchange = TextOrEmpty(p.getExchangeCode());
    out.displayCode = TextOrEmpty(p.getDisplayCode());
    out.commodityCode = TextOrEmpty(p.getProductCode());
    out.strikeText = TextOrEmpty(p.getStrikeText());
    // Some accessors have numbered names, so their meaning for the pages is fixed by the pairing
    // here: getText5 feeds callPut, and getNumber1 to getNumber4 feed the two averages, the net
    // price and the profit or loss.
    out.callPut = TextOrEmpty(p.getText5());
    out.monthText = TextOrEmpty(p.getMonth());
    out.yearText = TextOrEmpty(p.getYear());
    // An absent number stays an empty optional instead of turning into 0, so an unknown quantity
    // differs from a flat one.
    out.bought = ToOptional(p.getLongQuantity());
    out.sold = ToOptional(p.getShortQuantity());
    out.net = ToOptional(p.getNetQuantity());
    out.buyAverage = ToOptional(p.getNumber1());
    out.sellAverage = ToOptional(p.getNumber2());
    out.netPrice = ToOptional(p.getNumber3());
    out.profitLoss = ToOptional(p.getNumber4());
    return out;
}

PositionAnswer ReadPositionAnswer(const PositionQueryResult& result) {
    PositionAnswer out;
    out.tag = result.getCookie();
    out.local = result.getIsLocal();
    out.futures = result.getSecondFlag();
    out.account = ToOptionalText(result.getAccount());
    out.succeeded = AnswerSucceeded(result.getSuccess());
    for (std::uint32_t i = 0; i < result.count(); ++i) {
        qmx::ZqSharedPtrT<api::IPosition> position;
        // Unreadable items are skipped, so positions can be shorter than count(): of three items
        // with the second unreadable, the third ends up at index 1.
        if (result.item(i, std::addressof(position)) != 0 || !position) continue;
        out.positions.push_back(ReadPosition(*position));
    }
    return out;
}

BalanceAnswer ReadBalanceAnswer(const BalanceQueryResult& result) {
    BalanceAnswer out;
    out.tag = result.getCookie();
    out.local = result.getIsLocal();
    out.account = ToOptionalText(result.getAccount());
    out.allowance = ToOptional(result.getAllowance());
    out.multiple = ToOptional(result.getAllowanceNumber());
    // A failed query and an account without balances both leave lines empty; this flag tells them
    // apart.
    out.succeeded = AnswerSucceeded(result.getSuccess());
    for (std::uint32_t i = 0; i < result.count(); ++i) {
        qmx::ZqSharedPtrT<api::IBalance> balance;
        if (result.item(i, std::addressof(balance)) != 0 || !balance) continue;
        BalanceLine line;
        line.currency = TextOrEmpty(balance->getLabel());
        line.equity = ToOptional(balance->getAmount2());
        line.balanceCF = ToOptional(balance->getAmount3());
        line.unrealizedPL = ToOptional(balance->getAmount4());
        line.initialMargin = ToOptional(balance->getAmount8());
        line.maintenanceMargin = ToOptional(balance->getAmount9());
        line.maintenanceExcess = ToOptional(balance->getAmount10());
        out.lines.push_back(std::move(line));
    }
    return out;
}

RollTradeAnswer ReadRollTradeAnswer(const RollTradeInfoResult& result) {
    RollTradeAnswer out;
    out.key = ToOptionalText(result.getQueryText());
    for (std::uint32_t i = 0; i < result.count(); ++i) {
        TradeLeg leg;
        qmx::ZqSharedPtrT<api::ITradePosition> item;
        if (result.item(i, std::addressof(item)) == 0 && item) {
            leg.present = true;
            leg.contractCode = TextOrEmpty(item->getContractCode());
            leg.price = ToOptional(item->getPrice());
            leg.bidQuantity = ToOptional(item->getNumber1());
            leg.askQuantity = ToOptional(item->getNumber2());
        }
        // The leg is pushed even when its item could not be read, so legs[i] keeps matching item
        // i: with the first of two unreadable, legs[0] has present false and legs[1] holds the
        // second contract.
        out.legs.push_back(std::move(leg));
    }
    return out;
}

OrderNotice ReadOrderNotice(const api::IOrderDetail& order) {
    OrderNotice out;
    out.local = ToOptional(order.getIsLocal());
    out.status = TextOrEmpty(order.getStatus());
    out.account = TextOrEmpty(order.getText4());
    out.orderNo = TextOrEmpty(order.getOrderNumber());
    qmx::ZqSharedPtrT<api::IContract> contract;
    // Without a readable contract contractType stays 0, so check hasContract before using it.
    if (order.getContract(std::addressof(contract)) == 0 && contract) {
        out.hasContract = true;
        out.contractType = static_cast<wchar_t>(contract->getType());
    }
    return out;
}

}  // namespace dorvane::vexa::frontend
