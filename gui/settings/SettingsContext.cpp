/*
 * Carries rule changes from the settings windows to the store and then to disk. The store changes
 * first, and only a change it accepted is saved; for automatic rules the callback runs in between.
 * A failed save does not undo the change in memory. The helpers at the end serve account combo
 * boxes.
 */
#include "gui/settings/SettingsContext.h"

#include <utility>

#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/settings/SettingsText.h"

namespace dorvane::vexa::frontend {

SettingsContext::SettingsContext(UserSettings& settings, OrderRuleStore& rules,
                                 std::wstring userFolder, AccountProfileLimits profile,
                                 SettingsAgent* agent, QuickOrderPlacer* quickOrders,
                                 SearchDialogs* search)
    : settings_(settings),
      rules_(rules),
      folder_(std::move(userFolder)),
      profile_(profile),
      agent_(agent),
      quickOrders_(quickOrders),
      search_(search) {}

// False means either that the store refused the rule or that the file could not be written; in the
// second case the rule stays in the list.
bool SettingsContext::addOCOAutoContractEntry(std::shared_ptr<OCOAutoContractEntry> entry) {
    if (!rules_.addOCOAutoContractEntry(std::move(entry))) return false;
    if (autoRulesChanged_) autoRulesChanged_();
    return saveOrderRules();
}

// Does not call ocoRuleRemoval_: the caller must do that first, while the store still holds the
// rule.
bool SettingsContext::removeOCOContractEntry(int id) {
    return rules_.removeOCOContractEntry(id) && saveOrderRules();
}

bool SettingsContext::removeOCOAutoContractEntry(int id) {
    if (!rules_.removeOCOAutoContractEntry(id)) return false;
    if (autoRulesChanged_) autoRulesChanged_();
    return saveOrderRules();
}

bool SettingsContext::saveOrderRules() {
    if (rules_.save(folder_)) return true;
    // Also after a rule that an event fired: told after that event.
    ShowMessageLater(LoadLocalizedString(kTextSaveFilesFailed));
    return false;
}

void SettingsContext::setOCOSettingEntries(const UserSettings::OCOSettingEntries& entries) {
    settings_.setOCOSettingEntries(entries);
}

std::vector<std::wstring> AccountComboItems(const AccountQuickSearchTable& table) {
    std::vector<std::wstring> ids;
    for (std::size_t n = 0; n < table.size(); ++n) {
        std::shared_ptr<AccountQuickSearchTable::_AccountQuickSearchItem> item;
        if (table.getItem(n, item) && item && !item->accountId.empty())
            ids.push_back(item->accountId);
    }
    return ids;
}

// Text that matches no nick name comes back unchanged, so an account id typed directly passes
// through.
std::wstring AccountIdForComboText(const AccountQuickSearchTable& table, const std::wstring& text) {
    std::wstring id = table.accountIdOfNickName(text);
    return id.empty() ? text : id;
}

}  // namespace dorvane::vexa::frontend
