#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/include/IAgent.h"
#include "gui/common/EntityViews.h"

// What the account and contract pickers read of the agent. The program's source asks the
// API library; tests give their own. Results are the agent's codes: 0, 0x83000006 when there is
// no agent or it refused, 0x83000010 for an unknown market.
namespace dorvane::vexa::frontend {

using ContractRows = std::vector<std::shared_ptr<const ContractView>>;
using PickerAccountRows = std::vector<std::shared_ptr<const AccountView>>;

inline constexpr int kResultNotReady = static_cast<int>(0x83000006u);
inline constexpr int kResultNotFound = static_cast<int>(0x83000010u);

class PickerSource {
public:
    virtual ~PickerSource() = default;
    // The local accounts in the agent's order.
    virtual int getLocalAccounts(PickerAccountRows& out) = 0;
    // Local contracts of that expiry and type, of `product` (empty: the stock contracts); type
    // 'U' gives every local contract.
    virtual int queryLocalContracts(int year, int month, wchar_t type, const std::wstring& product,
                                    const std::wstring& series, ContractRows& out) = 0;
    // The codes of the foreign markets that carry futures, sorted.
    virtual int getForeignMarkets(std::vector<std::wstring>& codes) = 0;
    // The futures of one market.
    virtual int getFuturesOfMarket(const std::wstring& market, ContractRows& out) = 0;
};

// The pickers' source over the agent that `agent` hands out for each call (empty before
// start-up and at exit).
class ApiPickerSource final : public PickerSource {
public:
    using AgentGetter = std::function<qmx::ZqSharedPtrT<api::IAgent>()>;
    explicit ApiPickerSource(AgentGetter agent) : agent_(std::move(agent)) {}
    int getLocalAccounts(PickerAccountRows& out) override;
    int queryLocalContracts(int year, int month, wchar_t type, const std::wstring& product,
                            const std::wstring& series, ContractRows& out) override;
    int getForeignMarkets(std::vector<std::wstring>& codes) override;
    int getFuturesOfMarket(const std::wstring& market, ContractRows& out) override;

private:
    AgentGetter agent_;
};

}  // namespace dorvane::vexa::frontend
