/*
 * Lets the settings windows use the API library's agent through their own interface: wide strings
 * go in as C strings, and API contracts and accounts come back wrapped in shared views. A lookup
 * fails when the call returns non-zero or leaves its pointer empty, and the caller then gets null
 * instead of an error code. The agent pointer taken at construction is used without a test, so it
 * must be set.
 */
#include "gui/settings/ApiSettingsAgent.h"

#include <memory>

#include "gui/common/ApiViews.h"

namespace dorvane::vexa::frontend {

ApiSettingsAgent::ApiSettingsAgent(qmx::ZqSharedPtrT<api::IAgent> agent)
    : agent_(std::move(agent)) {}

std::shared_ptr<const ContractView> ApiSettingsAgent::getContract(const std::wstring& code) {
    qmx::ZqSharedPtrT<api::IContract> contract;
    if (agent_->getContract(code.c_str(), std::addressof(contract)) != 0 || !contract)
        return nullptr;
    return std::make_shared<ApiContractView>(std::move(contract));
}

bool ApiSettingsAgent::getContractFlags(const std::wstring& code, ContractFlags& flags) {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    std::uint8_t type = 0;
    if (agent_->getContractFlags(code.c_str(), &first, &second, &type) != 0) return false;
    // Reached only on success, so `flags` keeps its earlier content when the call fails.
    flags.first = static_cast<char>(first);
    flags.second = static_cast<char>(second);
    flags.type = static_cast<char>(type);
    return true;
}

std::shared_ptr<const AccountView> ApiSettingsAgent::getAccount(const std::wstring& id) {
    qmx::ZqSharedPtrT<api::IAccount> account;
    if (agent_->getAccount(id.c_str(), std::addressof(account)) != 0 || !account) return nullptr;
    return std::make_shared<ApiAccountView>(std::move(account));
}

void ApiSettingsAgent::subscribeContract(const std::wstring& code, const std::wstring& kind,
                                         int flags) {
    agent_->subscribeContract(code.c_str(), kind.c_str(), flags);
}

void ApiSettingsAgent::unsubscribeContract(const std::wstring& code, const std::wstring& kind) {
    agent_->unsubscribeContract(code.c_str(), kind.c_str());
}

void ApiSettingsAgent::subscribeContracts(const std::vector<std::wstring>& codes,
                                          const std::wstring& kind) {
    qmx::ZqSharedPtrT<api::IUnicodeStringList> list;
    if (agent_->createUnicodeStringList(std::addressof(list)) != 0 || !list) return;
    // An empty `codes` still sends a list, and since the call replaces the set, nothing stays
    // subscribed under `kind`.
    for (const std::wstring& code : codes) list->append(code.c_str());
    agent_->subscribeContracts(list.Get(), kind.c_str());
}

}  // namespace dorvane::vexa::frontend
