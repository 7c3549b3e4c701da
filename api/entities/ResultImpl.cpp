/*
 * Implements the result objects passed to API callers, in two groups. Message results wrap a
 * finished message, and a null message is replaced by a default one so that getters need no check.
 * Query results are mostly created as their concrete type, which lets the code that builds them
 * fill them in before they go out through the interface. List access runs through one shared
 * helper, and methods with an out parameter return 0 on success or an error code with the
 * parameter left untouched.
 */
#include "api/entities/ResultImpl.h"

#include <cwchar>
#include <utility>

#include "framework/ZqResult.h"

namespace dorvane::vexa::frontend {

namespace {

// The two bounds rules of the result lists.
enum class Bounds { kRuleA, kRuleB };

// Shared bounds check behind the item methods. The rule changes only which error code a bad index
// gets, and callers may depend on that code, so a new list has to pick its rule with care.
template <typename T>
int ItemOf(const std::vector<qmx::ZqSharedPtrT<T>>& elements, std::uint32_t index,
           qmx::ZqSharedPtrT<T>* out, Bounds rule) {
    if (out == nullptr) return api::kErrNotReady;
    // The index is unsigned, so this one comparison covers all bad values. With three elements, 0
    // to 2 are valid and 3 fails; an empty list fails for any index.
    if (index >= elements.size())
        return rule == Bounds::kRuleA ? api::kErrIndexOutOfRange : qmx::kZqErrPastEnd;
    *out = elements[index];
    // The element is not tested, so an empty slot is returned as an empty pointer together with 0.
    return 0;
}

}  // namespace

// ---- message results

qmx::ZqSharedPtrT<UserLoginResult> UserLoginResultImpl::Create(
    std::shared_ptr<const api::entity::UserLoginResultMessage> message) {
    // The default message has empty texts, so a result object exists even when there is no message
    // to show.
    if (!message) message = std::make_shared<const api::entity::UserLoginResultMessage>(L"", L"");
    return qmx::ZqSharedPtrT<UserLoginResult>(new UserLoginResultImpl(std::move(message)));
}

qmx::ZqSharedPtrT<PasswordChangeResult> PasswordChangeResultImpl::Create(
    std::shared_ptr<const api::entity::PasswordChangeResultMessage> message) {
    if (!message)
        message = std::make_shared<const api::entity::PasswordChangeResultMessage>(L"", L"");
    return qmx::ZqSharedPtrT<PasswordChangeResult>(
        new PasswordChangeResultImpl(std::move(message)));
}

qmx::ZqSharedPtrT<OrderPlacedResult> OrderPlacedResultImpl::Create(
    std::shared_ptr<const api::entity::OrderPlacedMessage> message) {
    // The default carries no order, with its flags false and its numbers zero.
    if (!message)
        message =
            std::make_shared<const api::entity::OrderPlacedMessage>(nullptr, false, 0, false, 0);
    return qmx::ZqSharedPtrT<OrderPlacedResult>(new OrderPlacedResultImpl(std::move(message)));
}

// A return of 0 says only that out was written. The message's order is copied as it is, so callers
// should test the pointer before using it.
int OrderPlacedResultImpl::getOrder(qmx::ZqSharedPtrT<api::ISingleOrder>* out) const {
    if (out == nullptr) return api::kErrNotReady;
    *out = m_message->order;
    return 0;
}

qmx::ZqSharedPtrT<SMSSendResult> SMSSendResultImpl::Create(
    std::shared_ptr<const api::entity::SMSSendResultMessage> message) {
    // As with the other message results, the default stands for "nothing received": empty text, no
    // order and a false flag.
    if (!message)
        message = std::make_shared<const api::entity::SMSSendResultMessage>(L"", nullptr, false);
    return qmx::ZqSharedPtrT<SMSSendResult>(new SMSSendResultImpl(std::move(message)));
}

// Works like OrderPlacedResultImpl::getOrder: 0 does not promise that the copied pointer is set.
int SMSSendResultImpl::getOrder(qmx::ZqSharedPtrT<api::IOrderDetail>* out) const {
    if (out == nullptr) return api::kErrNotReady;
    *out = m_message->order;
    return 0;
}

qmx::ZqSharedPtrT<RollTradeInfoResult> RollTradeInfoResultImpl::Create(
    std::shared_ptr<const api::entity::RollTradeInfoQueryResultMessage> message) {
    if (!message)
        message = std::make_shared<const api::entity::RollTradeInfoQueryResultMessage>(L"");
    return qmx::ZqSharedPtrT<RollTradeInfoResult>(new RollTradeInfoResultImpl(std::move(message)));
}

// The positions belong to the message, which this result keeps alive; the caller receives a shared
// pointer to one of them.
int RollTradeInfoResultImpl::item(std::uint32_t index,
                                  qmx::ZqSharedPtrT<api::ITradePosition>* out) const {
    return ItemOf(m_message->positions, index, out, Bounds::kRuleA);
}

// ---- query results

qmx::ZqSharedPtrT<PositionQueryResultImpl> PositionQueryResultImpl::Create(
    bool isLocal, bool secondFlag, std::wstring account, std::int32_t cookie, bool success) {
    return qmx::ZqSharedPtrT<PositionQueryResultImpl>(
        new PositionQueryResultImpl(isLocal, secondFlag, std::move(account), cookie, success));
}

// Positions and balances use rule B, so a bad index gives kZqErrPastEnd. The roll-trade,
// margin-call, stop-order and price lists use rule A and give kErrIndexOutOfRange.
int PositionQueryResultImpl::item(std::uint32_t index,
                                  qmx::ZqSharedPtrT<api::IPosition>* out) const {
    return ItemOf(m_positions, index, out, Bounds::kRuleB);
}

qmx::ZqSharedPtrT<BalanceQueryResultImpl> BalanceQueryResultImpl::Create(
    bool isLocal, std::wstring account, double allowance, std::int32_t allowanceNumber,
    std::int32_t cookie, bool success) {
    return qmx::ZqSharedPtrT<BalanceQueryResultImpl>(new BalanceQueryResultImpl(
        isLocal, std::move(account), allowance, allowanceNumber, cookie, success));
}

int BalanceQueryResultImpl::item(std::uint32_t index, qmx::ZqSharedPtrT<api::IBalance>* out) const {
    // Rule B, the same as for positions, so both lists can be walked until kZqErrPastEnd appears.
    return ItemOf(m_balances, index, out, Bounds::kRuleB);
}

qmx::ZqSharedPtrT<SGetAllBalance_MultiCurrResultImpl> SGetAllBalance_MultiCurrResultImpl::Create(
    std::wstring account, std::int32_t cookie) {
    return qmx::ZqSharedPtrT<SGetAllBalance_MultiCurrResultImpl>(
        new SGetAllBalance_MultiCurrResultImpl(std::move(account), cookie));
}

qmx::ZqSharedPtrT<GetSupervisorEquityResultImpl> GetSupervisorEquityResultImpl::Create(
    std::wstring account, std::int32_t cookie) {
    return qmx::ZqSharedPtrT<GetSupervisorEquityResultImpl>(
        new GetSupervisorEquityResultImpl(std::move(account), cookie));
}

// The number of entries is passed in at creation, and SetDetail later places the details by index
// instead of appending them.
qmx::ZqSharedPtrT<GetMarginCallList_WithNetOptValueResultImpl>
GetMarginCallList_WithNetOptValueResultImpl::Create(std::int32_t cookie, bool success,
                                                    std::size_t entries) {
    return qmx::ZqSharedPtrT<GetMarginCallList_WithNetOptValueResultImpl>(
        new GetMarginCallList_WithNetOptValueResultImpl(cookie, success, entries));
}

int GetMarginCallList_WithNetOptValueResultImpl::item(
    std::uint32_t index, qmx::ZqSharedPtrT<api::IMarginCallDetail>* out) const {
    return ItemOf(m_details, index, out, Bounds::kRuleA);
}

// Replaces an existing slot and never grows the list. Details may arrive in any order, and setting
// an index twice keeps the later one.
bool GetMarginCallList_WithNetOptValueResultImpl::SetDetail(
    std::size_t index, qmx::ZqSharedPtrT<api::IMarginCallDetail> detail) {
    // False means that nothing was stored; the detail passed in is then dropped with the
    // parameter.
    if (index >= m_details.size()) return false;
    m_details[index] = std::move(detail);
    return true;
}

// Follows the same pattern as the margin-call list: create with a number of entries, then fill by
// index.
qmx::ZqSharedPtrT<StopOrderQueryResultImpl> StopOrderQueryResultImpl::Create(bool success,
                                                                             std::wstring queryText,
                                                                             std::int32_t cookie,
                                                                             std::size_t entries) {
    return qmx::ZqSharedPtrT<StopOrderQueryResultImpl>(
        new StopOrderQueryResultImpl(success, std::move(queryText), cookie, entries));
}

int StopOrderQueryResultImpl::item(std::uint32_t index,
                                   qmx::ZqSharedPtrT<api::IStopOrderDetail>* out) const {
    return ItemOf(m_details, index, out, Bounds::kRuleA);
}

bool StopOrderQueryResultImpl::SetDetail(std::size_t index,
                                         qmx::ZqSharedPtrT<api::IStopOrderDetail> detail) {
    // Checked against the current size, so an index equal to the size is already refused.
    if (index >= m_details.size()) return false;
    m_details[index] = std::move(detail);
    return true;
}

// Returned as the interface type, since both values are given here and nothing is left to fill in.
qmx::ZqSharedPtrT<PositionEvalResult> PositionEvalResultImpl::Create(std::int32_t cookie,
                                                                     double margin) {
    return qmx::ZqSharedPtrT<PositionEvalResult>(new PositionEvalResultImpl(cookie, margin));
}

qmx::ZqSharedPtrT<QueryServerTimeResult> QueryServerTimeResultImpl::Create(
    std::int32_t cookie, const api::SYSTEMTIME& time) {
    return qmx::ZqSharedPtrT<QueryServerTimeResult>(new QueryServerTimeResultImpl(cookie, time));
}

int QueryServerTimeResultImpl::getTime(api::SYSTEMTIME* out) const {
    // A year of 0 marks a time that was never set. It is reported as not ready, the same code as
    // for a null out.
    if (out == nullptr || m_time.wYear == 0) return api::kErrNotReady;
    *out = m_time;
    return 0;
}

// Starts without arguments and is returned as the concrete type, so that its builder can reach
// more than the interface offers.
qmx::ZqSharedPtrT<MarketDataPriceUpdateResultImpl> MarketDataPriceUpdateResultImpl::Create() {
    return qmx::ZqSharedPtrT<MarketDataPriceUpdateResultImpl>(
        new MarketDataPriceUpdateResultImpl());
}

// Searches the details in order and returns the first one whose code matches, so with duplicate
// codes the later ones are reachable only through item. The cost grows with the length of the
// list.
int MarketDataPriceUpdateResultImpl::find(
    const wchar_t* code, qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) const {
    if (out == nullptr) return api::kErrNotReady;
    // A null code is treated as one that matches nothing, and it must be caught before wcscmp,
    // which needs two valid strings.
    if (code == nullptr) return api::kErrNotFound;
    for (const auto& detail : m_details) {
        // Empty slots are skipped here, whereas item returns them as they are.
        if (!detail) continue;
        const OptionalText detailCode = detail->getCode();
        // Both tests come before the comparison because a detail may have no code. The match is
        // exact, including upper and lower case.
        if (detailCode.HasValue() && detailCode.value != nullptr &&
            std::wcscmp(detailCode.value, code) == 0) {
            *out = detail;
            return 0;
        }
    }
    return api::kErrNotFound;
}

int MarketDataPriceUpdateResultImpl::item(
    std::uint32_t index, qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>* out) const {
    return ItemOf(m_details, index, out, Bounds::kRuleA);
}

}  // namespace dorvane::vexa::frontend
