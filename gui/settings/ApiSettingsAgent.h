#pragma once
#include <string>
#include <vector>

#include "api/include/IAgent.h"
#include "gui/settings/SettingsContext.h"

// The settings windows' agent services over the API library's agent.
namespace dorvane::vexa::frontend {

class ApiSettingsAgent final : public SettingsAgent {
public:
    explicit ApiSettingsAgent(qmx::ZqSharedPtrT<api::IAgent> agent);
    std::shared_ptr<const ContractView> getContract(const std::wstring& code) override;
    bool getContractFlags(const std::wstring& code, ContractFlags& flags) override;
    std::shared_ptr<const AccountView> getAccount(const std::wstring& id) override;
    void subscribeContract(const std::wstring& code, const std::wstring& kind, int flags) override;
    void unsubscribeContract(const std::wstring& code, const std::wstring& kind) override;
    // One call for the whole set under `kind` (the key's set is replaced).
    void subscribeContracts(const std::vector<std::wstring>& codes,
                            const std::wstring& kind) override;
    const qmx::ZqSharedPtrT<api::IAgent>& api() const { return agent_; }

private:
    qmx::ZqSharedPtrT<api::IAgent> agent_;
};

}  // namespace dorvane::vexa::frontend
