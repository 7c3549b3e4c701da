/*
 * Looks a call name up in a fixed table and runs the matching row on the reply text; the rows
 * decode it into the reference store, hand it to the trading manager or keep it for a later row.
 * deliver widens the text once and bundles it with the store, the manager and the accessor's
 * allowances into a Delivery, which is all that a row gets to work with. The bundle holds
 * references and views into deliver's locals, so a row must be finished with it when it returns.
 * The foreign allowance alone outlives a delivery: one row writes it, the equity row reads it
 * later.
 */
#include "api/trading/AccessorImpl.h"

#include <array>
#include <cstring>
#include <exception>
#include <utility>

#include "api/util/TextParse.h"
#include "platform/DebugOutput.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::api {

namespace {

using Delivery = AccessorImpl::Delivery;
using Action = void (*)(Delivery&);

// The function is a plain pointer, so a lambda used in a row must capture nothing. The table's
// declared size has to equal its number of rows: spare rows would have an empty name and a null
// function, and an empty call name would then match one.
struct Route {
    std::string_view name;
    Action act;
};

// Decodes the text by a layout and hands each record to a handler of the store.
template <std::int32_t Layout, typename Record, void (ReferenceStore::*Handler)(const Record&)>
void ToStore(Delivery& d) {
    // The handler is a template argument rather than a captured value, which makes each instance a
    // plain function that fits the table. The layout number and the record type are given
    // separately and must be changed as a pair.
    d.decoder.decode<Record>(Layout, d.text, [&d](const Record& r) { (d.store.*Handler)(r); });
}

// Decodes the text by a layout and hands the whole list of records to the manager.
template <std::int32_t Layout, typename Record, typename Call>
void ListToManager(Delivery& d, Call call) {
    if (d.manager == nullptr) return;
    // Both captures are references; that holds because the decoder calls its handler before decode
    // returns.
    d.decoder.decode<Record>(Layout, d.text,
                             [&d, &call](const std::list<Record>& records) { call(d, records); });
}

// For receivers that take one record at a time: a text with three records gives three calls and
// three notifications, where ListToManager makes one call for them all.
template <std::int32_t Layout, typename Record, typename Call>
void RecordsToManager(Delivery& d, Call call) {
    if (d.manager == nullptr) return;
    d.decoder.decode<Record>(Layout, d.text, [&d, &call](const Record& r) { call(d, r); });
}

// Decodes the one order reply in the text and calls the manager's reply method on the caller's
// thread, without going through the manager's queue; that method takes the manager's lock itself.
template <typename Reply, void (AssetsManager::*Handler)(const Reply&)>
void OrderReply(Delivery& d) {
    if (d.manager == nullptr) return;
    Reply reply;
    // A text that does not decode is dropped here, so the manager does not see a half-filled
    // reply.
    if (GatewayDecoderHub::decodeOrderReply(d.text, reply)) (d.manager->*Handler)(reply);
}

// Restores the packed text first, then goes the way of the FFGetOptionContract row: layout 232 and
// the same store handler. It starts from the raw bytes because the host's restoring works on the
// text before it is widened; d.text still holds the packed form and is of no use here.
void CompressedOptionContracts(Delivery& d) {
    std::string expanded;
    // Text that is not a packed reply leaves the store as it was.
    if (!d.host.expandCompressedReply(d.raw, expanded)) return;
    const std::wstring wide = ::vexa::platform::Utf8ToWide(expanded);
    d.decoder.decode<entity::FFGetOptionContractResponse>(
        232, wide,
        [&d](const entity::FFGetOptionContractResponse& r) { d.store.onOptionContract(r); });
}

using S = ReferenceStore;
namespace e = entity;

// The call names the accessor understands and what each does; the first equal name decides.
const std::array<Route, 54> kRoutes = {{
    {"_QMX_BC_LOCAL_ORDER_REPLY_", &OrderReply<e::LocalOrderReply, &AssetsManager::onLocalOrderReply>},
    {"_QMX_BC_FOREIGN_ORDER_REPLY_",
     &OrderReply<e::ForeignOrderReply, &AssetsManager::onForeignOrderReply>},
    {"GetVEXALocationInfo_QMX", &ToStore<14, e::VEXALocationResponse, &S::onLocation>},
    {"GetUserType", &ToStore<203, e::UserTypeResponse, &S::onUserType>},
    {"GetAgreement", [](Delivery& d) { d.store.setAgreement(d.text); }},
    {"GetMessageC", &ToStore<174, e::GetMessageResponse, &S::onMessage>},
    {"GetPermission", &ToStore<185, e::PermissionResponse, &S::onPermission>},
    {"GetContracts", &ToStore<164, e::LocalContractSettlementPriceResponse, &S::onLocalContract>},
    {"GetContractMultiplier",
     &ToStore<152, e::LocalContractMultiplierResponse, &S::onContractMultiplier>},
    {"GetDefaultContracts", &ToStore<165, e::GetDefaultContractsResponse, &S::onDefaultContract>},
    {"GetStockFutureName", &ToStore<204, e::GetStockFutureNameResponse, &S::onStockFutureName>},
    {"FFGetDefaultContract", &ToStore<223, e::ForeignFuturesResponse, &S::onForeignFuture>},
    {"FFGetValPerPoint", [](Delivery&) {}},
    {"FFGetContractInfo", &ToStore<228, e::FFGetContractInfoResponse, &S::onForeignContractInfo>},
    {"FFGetContractInfo_WithEx",
     &ToStore<390, e::FFGetContractInfo_WithExResponse, &S::onForeignContractInfoEx>},
    {"GetAcct", &ToStore<158, e::GetAcctResponse, &S::onLocalAccount>},
    {"FFGetAcct", &ToStore<216, e::FFGetAcctResponse, &S::onForeignAccount>},
    {"FFGetOptionContract", &ToStore<232, e::FFGetOptionContractResponse, &S::onOptionContract>},
    {"FFGetOptionContractCompact", &CompressedOptionContracts},
    {"FFGetOrderType", &ToStore<248, e::FFGetOrderTypeResponse, &S::onOrderType>},
    {"GetDoneOrderInfo", &ToStore<207, e::GetDoneOrderInfoResponse, &S::onDoneOrderInfo>},
    {"FFGetSpread", &ToStore<226, e::FFGetSpreadResponse, &S::onSpread>},
    {"initFFStrikePriceDecimal",
     &ToStore<270, e::InitFFStrikePriceDecimalRepsonse, &S::onStrikeDecimals>},
    {"initFFStrikePriceDecimal_WithEx",
     &ToStore<391, e::InitFFStrikePriceDecimal_WithExRepsonse, &S::onStrikeDecimalsEx>},
    {"FFGetValPerPoint_WithEx", &ToStore<265, e::FFGetValPerPointResponse, &S::onValuePerPoint>},
    {"GetStockFutureLotSize",
     &ToStore<129, e::GetStockFutureLotSizeResponse, &S::onStockFutureLotSize>},
    {"GetExchRate", &ToStore<252, e::GetExchRateResponse, &S::onExchangeRate>},
    {"FFGetTradableContract", &ToStore<224, std::wstring, &S::onTradableContract>},
    {"CheckSupervisor", [](Delivery& d) { d.store.setSupervisor(ParseBoolText(d.text)); }},
    {"SUV_GetAllLogin_AHFT", &ToStore<254, std::wstring, &S::onSupervisedLogin>},
    {"GetCMESubscription", &ToStore<15, e::CMESubscriptionResponse, &S::onCMESubscription>},
    {"GetMarginTable", &ToStore<210, e::GetMarginTableResponse, &S::onMarginTable>},
    {"GetEstablishClient_BlackList", &ToStore<143, std::wstring, &S::onBlackListedClient>},
    {"GetLastTradingDate", &ToStore<178, e::GetLastTradingDateResponse, &S::onLocalTradingDate>},
    {"GetInterestRate", [](Delivery& d) { d.store.setInterestRate(ParseDoubleText(d.text)); }},
    {"FFGetLastTradingDate",
     &ToStore<272, e::FFGetLastTradingDateResponse, &S::onForeignTradingDate>},
    {"FFGetLastTradingDate_WithEx",
     &ToStore<392, e::FFGetLastTradingDate_WithExResponse, &S::onForeignTradingDateEx>},
    {"GetOpenInterest", &ToStore<188, e::GetOpenInterestResponse, &S::onOpenInterest>},
    {"GetQMXIP", [](Delivery& d) { d.store.setMessagingServer(d.text); }},
    {"GetIndexPreviousClosing",
     &ToStore<202, e::GetIndexPreviousClosingResponse, &S::onIndexPreviousClosing>},
    {"GetServerTime", [](Delivery& d) { d.store.setServerTime(d.text); }},
    {"RecoverOrders_VEXA_AHFT",
     [](Delivery& d) {
         // The manager clears its local book on this call and fills it from the list, so it needs
         // all records together: called once per record, three orders would leave just the third
         // in the book.
         ListToManager<244, e::RecoverOrders_VEXA_AHFTRespsonse>(
             d, [](Delivery& x, const auto& list) { x.manager->recoverLocalOrders(list); });
     }},
    {"RecoverStopOrders_AHFT",
     [](Delivery& d) {
         // The result is told under the accessor's own account and tag 0, whatever request the
         // text once answered.
         ListToManager<243, e::RecoverStopOrders_AHFTResponse>(
             d, [](Delivery& x, const auto& list) { x.manager->onStopOrders(true, x.account, 0, list); });
     }},
    {"FFAllOrder_By_UserId",
     [](Delivery& d) {
         ListToManager<276, e::FFAllOrder_By_UserIdResponse>(
             d, [](Delivery& x, const auto& list) { x.manager->recoverForeignOrders(list); });
     }},
    {"FFGetEquity",
     [](Delivery& d) {
         ListToManager<220, e::FFGetEquityResponse>(d, [](Delivery& x, const auto& list) {
             // The allowance is the one kept from an earlier FFGetAllowance delivery; equity
             // delivered before that goes out with default figures. The true marks the query as
             // answered: with false the manager would leave out the rows.
             x.manager->onForeignEquity(x.account, x.foreignAllowance, 0, true, list);
         });
     }},
    {"FFGetAllowance",
     [](Delivery& d) {
         // Needs no manager and posts nothing: the figures wait in the accessor for the next
         // FFGetEquity. With several records in the text, the last one stays.
         d.decoder.decode<e::FFGetAllowanceResponse>(
             268, d.text, [&d](const e::FFGetAllowanceResponse& r) {
                 GatewayDecoderHub::storeAllowance(d.foreignAllowance, r);
             });
     }},
    {"FFGetOpenPosition_WithLME_FF",
     [](Delivery& d) {
         ListToManager<10249, e::FFGetOpenPosition_WithLME_FFResponse>(
             d, [](Delivery& x, const auto& list) {
                 x.manager->onForeignFuturesPositions(x.account, 0, true, list);
             });
     }},
    {"FFGetOpenPosition_WithLME_FFO",
     [](Delivery& d) {
         ListToManager<10250, e::FFGetOpenPosition_WithLME_FFOResponse>(
             d, [](Delivery& x, const auto& list) {
                 x.manager->onForeignOptionPositions(x.account, 0, true, list);
             });
     }},
    {"GetAvgPrice",
     [](Delivery& d) {
         ListToManager<168, e::GetAvgPriceResponse>(d, [](Delivery& x, const auto& list) {
             x.manager->onAvgPrice(x.account, false, 0, true, list);
         });
     }},
    {"GetAllBalance_MultiCurr",
     [](Delivery& d) {
         ListToManager<240, e::GetAllBalance_MultiCurrResponse>(d, [](Delivery& x, const auto& list) {
             // The local allowance is a constant with default values and no row fills it, so these
             // figures are the same at every delivery.
             x.manager->onAllBalance(x.account, x.localAllowance, 0, true, list);
         });
     }},
    {"SGetAllBalance_Roll_MultiCurr",
     [](Delivery& d) {
         // This row and the next differ only in the layout number, 256 and 261; the record type
         // and the receiver are the same.
         RecordsToManager<256, e::SGetAllBalance_MultiCurrResponse>(
             d, [](Delivery& x, const auto& r) { x.manager->onSupervisorBalance(x.account, 0, r); });
     }},
    {"SGetAllBalance_MultiCurr",
     [](Delivery& d) {
         RecordsToManager<261, e::SGetAllBalance_MultiCurrResponse>(
             d, [](Delivery& x, const auto& r) { x.manager->onSupervisorBalance(x.account, 0, r); });
     }},
    {"GetSupervisorEquity",
     [](Delivery& d) {
         RecordsToManager<132, e::GetSupervisorEquityResponse>(
             d, [](Delivery& x, const auto& r) { x.manager->onSupervisorEquity(x.account, 0, r); });
     }},
    {"GetMarginCallList_WithNetOptValue",
     [](Delivery& d) {
         // Here the true is the result's own flag, not an answered mark: onMarginCallList takes
         // the records as they come.
         ListToManager<283, e::GetMarginCallList_WithNetOptValueResponse>(
             d, [](Delivery& x, const auto& list) { x.manager->onMarginCallList(0, true, list); });
     }},
}};

const Route* FindRoute(std::string_view name) {
    // An exact, case-sensitive scan. The pointer it gives leads into the static table and stays
    // valid.
    for (const Route& route : kRoutes) {
        if (route.name == name) return &route;
    }
    return nullptr;
}

}  // namespace

AccessorImpl::AccessorImpl(std::weak_ptr<AccessorHost> agent, std::wstring account)
    : m_agent(std::move(agent)), m_account(std::move(account)) {}

bool AccessorImpl::knowsName(std::string_view name) {
    // Shares deliver's lookup, so the two cannot disagree. True means that a row exists, not that
    // it has an effect: FFGetValPerPoint is known and does nothing.
    return FindRoute(name) != nullptr;
}

// Gives 0 for an unknown name, a missing agent, a failed row and a success alike, so the result
// does not tell whether the text was used. The length is ignored: the text must end with a zero
// character.
int AccessorImpl::deliver(const char* name, const char* text, std::int32_t /*length*/) {
    if (name == nullptr) return 0;
    const Route* route = FindRoute(name);
    if (route == nullptr) return 0;
    // The strong pointer keeps the agent alive until the row has run.
    const std::shared_ptr<AccessorHost> agent = m_agent.lock();
    if (!agent) return 0;
    // A null text counts as an empty one; a string_view must not be built from a null pointer.
    const std::string_view raw = text == nullptr ? std::string_view() : std::string_view(text);
    const std::wstring wide = ::vexa::platform::Utf8ToWide(raw);
    try {
        // Held in a local because Delivery carries the bare pointer. It is null for an agent
        // without a manager, which the trading rows test.
        const std::shared_ptr<AssetsManager> manager = agent->assetsManager();
        // Filled by position: the values must stay in the order of Delivery's members.
        Delivery delivery{agent->referenceStore(), manager.get(),      *agent, m_decoder, m_account,
                          m_localAllowance,        m_foreignAllowance, wide,   raw};
        route->act(delivery);
    } catch (const std::exception& e) {
        // Nothing thrown reaches the host; the next record is delivered as usual.
        ::vexa::platform::OutputDebugStringA(
            (std::string("AccessorImpl: delivery of ") + name + " failed: " + e.what() + "\n")
                .c_str());
    } catch (...) {
        ::vexa::platform::OutputDebugStringA(
            (std::string("AccessorImpl: delivery of ") + name + " failed\n").c_str());
    }
    return 0;
}

}  // namespace dorvane::vexa::api
