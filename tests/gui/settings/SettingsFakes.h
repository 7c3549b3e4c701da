/*
 * Lets the settings pages and editors run against objects held in memory: lookups are answered
 * from maps that the test fills, while subscriptions and orders are written to lists instead of
 * being carried out. A test fills the maps first, builds a page or editor on the world's context,
 * drives it, and then compares the recorded calls in order. The settings and the rule store are
 * the real ones, so rules saved by a page do reach the folder given to the world.
 */
#pragma once
// Stand-ins for the agent, the quick orders and the search dialogs of the settings windows
// (the bridge and the prices are the shared ones of Fakes.h).
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Fakes.h"
#include "gui/settings/SettingsContext.h"

namespace vexa_test {

using namespace dorvane::vexa::frontend;

class FakeSettingsAgent : public SettingsAgent {
public:
    // A futures contract that qualifies for the hot keys.
    void AddFutures(const std::wstring& code, double priceStep = 1) {
        auto contract = std::make_shared<FakeContract>();
        contract->code = code;
        contract->priceStep = priceStep;
        contracts[code] = contract;
        // The view and the flags are separate maps. A test can enter flags alone to get a code
        // that has flags but no contract view.
        flags[code] = {'Y', 'Y', 'F'};
    }
    void AddAccount(const std::wstring& id) {
        auto account = std::make_shared<FakeAccount>();
        account->id = id;
        accounts[id] = account;
    }
    std::shared_ptr<const ContractView> getContract(const std::wstring& code) override {
        auto it = contracts.find(code);
        return it == contracts.end() ? nullptr : it->second;
    }
    bool getContractFlags(const std::wstring& code, ContractFlags& out) override {
        auto it = flags.find(code);
        // An unknown code returns false and leaves out as the caller passed it.
        if (it == flags.end()) return false;
        out = it->second;
        return true;
    }
    std::shared_ptr<const AccountView> getAccount(const std::wstring& id) override {
        auto it = accounts.find(id);
        return it == accounts.end() ? nullptr : it->second;
    }
    // The last argument is not recorded, so tests cannot check it through calls.
    void subscribeContract(const std::wstring& code, const std::wstring& kind, int) override {
        calls.push_back(L"sub " + code + L" " + kind);
    }
    void unsubscribeContract(const std::wstring& code, const std::wstring& kind) override {
        calls.push_back(L"unsub " + code + L" " + kind);
    }
    void subscribeContracts(const std::vector<std::wstring>& codes,
                            const std::wstring& kind) override {
        // A batch becomes one entry with its codes in the given order, such as "subs OCA HSIZ6
        // MHIZ6", which tells it apart from several single subscriptions.
        std::wstring call = L"subs " + kind;
        for (const auto& code : codes) call += L" " + code;
        calls.push_back(call);
    }
    std::map<std::wstring, std::shared_ptr<FakeContract>> contracts;
    std::map<std::wstring, ContractFlags> flags;
    std::map<std::wstring, std::shared_ptr<FakeAccount>> accounts;
    std::vector<std::wstring> calls;
};

// Filled by position in PlaceQuickOrder, so the order of the fields has to follow the list there.
struct QuickOrderCall {
    std::wstring contract, account;
    int kind = 0, side = 0;
    std::wstring price;
    bool checkStop = false;
    std::wstring stopPrice, quantity;
    int tPlus1 = 0;
    std::wstring orderType;
    bool confirm = false;
};

class FakeQuickOrders : public QuickOrderPlacer {
public:
    int PlaceQuickOrder(const std::wstring& contract, const std::wstring& account, int kind,
                        int side, const std::wstring& price, bool checkStop,
                        const std::wstring& stopPrice, const std::wstring& quantity, int tPlus1,
                        const std::wstring& orderType, bool confirm, int* error) override {
        calls.push_back({contract, account, kind, side, price, checkStop, stopPrice, quantity,
                         tPlus1, orderType, confirm});
        // Every order succeeds; the caller may pass a null error pointer.
        if (error) *error = 0;
        return 0;
    }
    std::vector<QuickOrderCall> calls;
};

// Answers with the account or contract set; none means the user cancelled.
class FakeSearchDialogs : public SearchDialogs {
public:
    bool RunAccountSearch(std::shared_ptr<const AccountView>& chosen) override {
        // Assigned even when nothing is set, so a cancelled search leaves chosen null.
        chosen = account;
        return account != nullptr;
    }
    bool RunContractSearch(bool, std::shared_ptr<const ContractView>& chosen) override {
        chosen = contract;
        return contract != nullptr;
    }
    std::shared_ptr<const AccountView> account;
    std::shared_ptr<const ContractView> contract;
};

// The application's settings for one test, with a temporary per-user folder.
struct SettingsWorld {
    explicit SettingsWorld(std::wstring folder, AccountProfileLimits limits = {100, true})
        : context(settings, rules, std::move(folder), limits, &agent, &orders, &search) {}
    // Members are built in this order and destroyed in reverse. The context refers to the others
    // and therefore stays last. The bridge is not handed to it; pages receive the bridge on their
    // own.
    UserSettings settings;
    OrderRuleStore rules;
    FakeSettingsAgent agent;
    FakeQuickOrders orders;
    FakeSearchDialogs search;
    FakeBridge bridge;
    SettingsContext context;
};

}  // namespace vexa_test
