/*
 * Reads accounts, contracts and foreign market codes from the agent and appends them to the
 * caller's vectors. Each query fetches the agent anew through agent_, returns the agent's non-zero
 * code unchanged, and reports a missing agent or a missing list as kResultNotReady. Rows already
 * in the output vector stay there, so a caller that wants a fresh list must clear it first.
 */
#include "gui/services/dialogs/PickerSource.h"

#include <memory>

#include "gui/common/ApiViews.h"

namespace dorvane::vexa::frontend {

namespace {

// `list` must not be null; both callers check that first. Contracts are wrapped as views in the
// list's order.
void AppendContracts(const qmx::ZqSharedPtrT<api::ObjectList<api::IContract>>& list,
                     ContractRows& out) {
    const std::uint32_t count = list->count();
    for (std::uint32_t i = 0; i < count; ++i) {
        // A new pointer for each round, since the view takes it over by move.
        qmx::ZqSharedPtrT<api::IContract> contract;
        // An item that fails to read or comes back null is skipped without an error: a list of 5
        // with one bad item gives 4 rows and the query still returns 0. std::addressof yields the
        // address of the pointer object even if its class overloads operator&.
        if (list->item(i, std::addressof(contract)) != 0 || !contract) continue;
        out.push_back(std::make_shared<ApiContractView>(std::move(contract)));
    }
}

}  // namespace

int ApiPickerSource::getLocalAccounts(PickerAccountRows& out) {
    // Calling an empty std::function throws, so an unset getter is treated like an absent agent.
    // The local pointer holds the agent until the call is done.
    const qmx::ZqSharedPtrT<api::IAgent> agent = agent_ ? agent_() : nullptr;
    if (!agent) return kResultNotReady;
    qmx::ZqSharedPtrT<api::ObjectList<api::IAccount>> list;
    const int result = agent->getAccounts(false, std::addressof(list));
    if (result != 0) return result;
    // A zero code does not prove that a list was delivered, so the pointer is checked before
    // count() is called on it.
    if (!list) return kResultNotReady;
    const std::uint32_t count = list->count();
    for (std::uint32_t i = 0; i < count; ++i) {
        qmx::ZqSharedPtrT<api::IAccount> account;
        if (list->item(i, std::addressof(account)) != 0 || !account) continue;
        out.push_back(std::make_shared<ApiAccountView>(std::move(account)));
    }
    return 0;
}

int ApiPickerSource::queryLocalContracts(int year, int month, wchar_t type,
                                         const std::wstring& product, const std::wstring& series,
                                         ContractRows& out) {
    const qmx::ZqSharedPtrT<api::IAgent> agent = agent_ ? agent_() : nullptr;
    if (!agent) return kResultNotReady;
    qmx::ZqSharedPtrT<api::ObjectList<api::IContract>> list;
    const int result = agent->queryLocalContracts(year, month, type, product.c_str(),
                                                  series.c_str(), std::addressof(list));
    // On failure the agent's own code goes back and `out` has not been touched yet.
    if (result != 0) return result;
    if (!list) return kResultNotReady;
    AppendContracts(list, out);
    return 0;
}

int ApiPickerSource::getForeignMarkets(std::vector<std::wstring>& codes) {
    const qmx::ZqSharedPtrT<api::IAgent> agent = agent_ ? agent_() : nullptr;
    if (!agent) return kResultNotReady;
    qmx::ZqSharedPtrT<api::ObjectList<api::IExchange>> list;
    // false: the foreign markets; with futures, without options.
    const int result = agent->getExchanges(false, true, false, std::addressof(list));
    if (result != 0) return result;
    if (!list) return kResultNotReady;
    const std::uint32_t count = list->count();
    for (std::uint32_t i = 0; i < count; ++i) {
        qmx::ZqSharedPtrT<api::IExchange> exchange;
        if (list->item(i, std::addressof(exchange)) != 0 || !exchange) continue;
        codes.push_back(TextOrEmpty(exchange->getCode()));
    }
    return 0;
}

// A market the agent refuses comes back as the agent's code, with no rows added.
int ApiPickerSource::getFuturesOfMarket(const std::wstring& market, ContractRows& out) {
    const qmx::ZqSharedPtrT<api::IAgent> agent = agent_ ? agent_() : nullptr;
    if (!agent) return kResultNotReady;
    constexpr std::uint32_t kFuturesMask = 0x1001;
    qmx::ZqSharedPtrT<api::ObjectList<api::IContract>> list;
    const int result =
        agent->getFuturesOfExchange(market.c_str(), kFuturesMask, std::addressof(list));
    if (result != 0) return result;
    if (!list) return kResultNotReady;
    AppendContracts(list, out);
    return 0;
}

}  // namespace dorvane::vexa::frontend
