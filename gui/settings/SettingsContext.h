#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/common/EntityViews.h"
#include "gui/common/WindowServices.h"
#include "gui/settings/OrderRuleStore.h"
#include "gui/settings/UserSettings.h"

// What the settings pages and windows use of the application: the per-user settings, the order
// rules with their file, the logged-in user's profile, the agent and the quick orders of the
// order windows. The shell adapts the API library and its windows to the interfaces here.
namespace dorvane::vexa::frontend {

// The agent's contract, account and subscription services.
class SettingsAgent {
public:
    virtual ~SettingsAgent() = default;
    // nullptr when the reference data does not know the code.
    virtual std::shared_ptr<const ContractView> getContract(const std::wstring& code) = 0;
    struct ContractFlags {
        char first = 0;
        char second = 0;
        char type = 0;  // 'F' futures
    };
    // False (flags untouched) for an unknown code.
    virtual bool getContractFlags(const std::wstring& code, ContractFlags& flags) = 0;
    // nullptr when the agent does not know the account.
    virtual std::shared_ptr<const AccountView> getAccount(const std::wstring& id) = 0;
    virtual void subscribeContract(const std::wstring& code, const std::wstring& kind,
                                   int flags) = 0;
    virtual void unsubscribeContract(const std::wstring& code, const std::wstring& kind) = 0;
    virtual void subscribeContracts(const std::vector<std::wstring>& codes,
                                    const std::wstring& kind) = 0;
};

// The quick order of the order windows: checks the fields (showing its own messages), then
// places the order. Returns 0 when the order was handed to the agent; `error` tells which
// field failed or what the agent answered.
class QuickOrderPlacer {
public:
    virtual ~QuickOrderPlacer() = default;
    virtual int PlaceQuickOrder(const std::wstring& contract, const std::wstring& account,
                                int orderKind, int side, const std::wstring& price,
                                bool checkStopPrice, const std::wstring& stopPrice,
                                const std::wstring& quantity, int tPlus1,
                                const std::wstring& orderType, bool confirm, int* error) = 0;
};

struct AccountProfileLimits {
    int maxOrderQuantity = 0;
    bool localTradingRight = false;
};

class SettingsContext {
public:
    using OCOContractEntries = OrderRuleStore::OCOContractEntries;
    using OCOAutoContractEntries = OrderRuleStore::OCOAutoContractEntries;

    // `userFolder` is where "OrderRule.ini" is written. The references and pointers are not
    // owned and must outlive the context; `agent`, `quickOrders` and `search` may be null.
    SettingsContext(UserSettings& settings, OrderRuleStore& rules, std::wstring userFolder,
                    AccountProfileLimits profile, SettingsAgent* agent,
                    QuickOrderPlacer* quickOrders, SearchDialogs* search);

    UserSettings& getUserSettings() { return settings_; }
    AccountQuickSearchTable& getAccountQuickSearchTable() {
        return settings_.getAccountQuickSearchTable();
    }
    const AccountProfileLimits& getAccountProfile() const { return profile_; }
    SettingsAgent* getAgent() const { return agent_; }
    QuickOrderPlacer* getQuickOrders() const { return quickOrders_; }
    SearchDialogs* getSearchDialogs() const { return search_; }
    const std::wstring& userFolder() const { return folder_; }

    // The order rules: copies of the store's vectors sharing the rule objects.
    OCOContractEntries getOCOContractEntries() const { return rules_.ocoContractEntries(); }
    OCOAutoContractEntries getOCOAutoContractEntries() const {
        return rules_.ocoAutoContractEntries();
    }
    HotKeyRule& getHotKeyRule(int side) { return rules_.getHotKeyRule(side); }
    // Appends the rule (refused with a message when the list is full) and writes the file.
    bool addOCOAutoContractEntry(std::shared_ptr<OCOAutoContractEntry> entry);
    // Erase the first rule with the id and write the file when one was erased.
    bool removeOCOContractEntry(int id);
    bool removeOCOAutoContractEntry(int id);
    // Writes "OrderRule.ini"; a failure is shown to the user as an error message.
    bool saveOrderRules();
    // Called once an automatic rule was added or removed (whoever follows their prices).
    void setAutoRulesChanged(std::function<void()> changed) {
        autoRulesChanged_ = std::move(changed);
    }
    // Whoever follows the OCO rules' legs on the gateway hears of a rule the trader removes,
    // before the store drops it: with `withdrawLegs` its legs still out are withdrawn, else
    // they stay untied (he was asked when legs were out).
    using OCORuleRemoval =
        std::function<void(const std::shared_ptr<OCOContractEntry>& rule, bool withdrawLegs)>;
    void setOCORuleRemoval(OCORuleRemoval removal) { ocoRuleRemoval_ = std::move(removal); }
    const OCORuleRemoval& ocoRuleRemoval() const { return ocoRuleRemoval_; }

    UserSettings::OCOSettingEntries& getOCOSettingEntries() {
        return settings_.getOCOSettingEntries();
    }
    // The settings take these entry objects in order; no file is written.
    void setOCOSettingEntries(const UserSettings::OCOSettingEntries& entries);

private:
    UserSettings& settings_;
    OrderRuleStore& rules_;
    std::function<void()> autoRulesChanged_;
    OCORuleRemoval ocoRuleRemoval_;
    std::wstring folder_;
    AccountProfileLimits profile_;
    SettingsAgent* agent_;
    QuickOrderPlacer* quickOrders_;
    SearchDialogs* search_;
};

// Text ids shared by the settings windows.
inline constexpr int kTextSaveFilesFailed = 5889;
inline constexpr int kTextAccountNotFound = 5363;
inline constexpr int kTextBuy = 5616;
inline constexpr int kTextSell = 5615;

// The account ids of the quick-search table's items that have one, in table order.
std::vector<std::wstring> AccountComboItems(const AccountQuickSearchTable& table);
// The account id of the item whose nick name equals `text` ignoring case; `text` otherwise.
std::wstring AccountIdForComboText(const AccountQuickSearchTable& table, const std::wstring& text);

}  // namespace dorvane::vexa::frontend
