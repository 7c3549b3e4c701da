/*
 * Moves the order-entry options and quick-search accounts between the stored settings and plain
 * structures of texts and check marks. Loading turns numbers into text; applying parses the text
 * back, and a refusal returns before the first setter runs. Both directions walk the same switch
 * table, so a check mark and its setting are tied only by their index. Both apply functions store
 * first, then show a message, then broadcast, so a handler of the broadcast finds the new values
 * in place.
 */
#include "gui/settings/UserProfileRules.h"

#include "gui/common/EventBridge.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"

namespace dorvane::vexa::frontend {
namespace {

// An entry's position is its index in UserProfileForm::checked. The last column is true where a
// tick means the opposite of the setting: with PromptPlaceOrder on, box 1251 is unticked.
constexpr std::array<ProfileSwitchDef, kProfileSwitchCount> kSwitches{{
    {1265, 5454, &UserSettings::getEnableMarkupPoint, &UserSettings::setEnableMarkupPoint, false},
    {1267, 5455, &UserSettings::getPopupForDoneOrder, &UserSettings::setPopupForDoneOrder, false},
    {1247, 5456, &UserSettings::getSoundMode, &UserSettings::setSoundMode, false},
    {1268, 5457, &UserSettings::getPromptPrice, &UserSettings::setPromptPrice, false},
    {1249, 5458, &UserSettings::getPromptStockFuturesPrice,
     &UserSettings::setPromptStockFuturesPrice, false},
    {1250, 5459, &UserSettings::getPromptDuplicateOrder, &UserSettings::setPromptDuplicateOrder,
     true},
    {1251, 5460, &UserSettings::getPromptPlaceOrder, &UserSettings::setPromptPlaceOrder, true},
    {1253, 5461, &UserSettings::getEnableTendencyBar, &UserSettings::setEnableTendencyBar, false},
    {1254, 5462, &UserSettings::getMouseWheel, &UserSettings::setMouseWheel, false},
    {1255, 5463, &UserSettings::getRecordTransactionTicks, &UserSettings::setRecordTransactionTicks,
     false},
    {1256, 5464, &UserSettings::getMouseClickDisplayOutstandingOrderPrice,
     &UserSettings::setMouseClickDisplayOutstandingOrderPrice, false},
    {1257, 5465, &UserSettings::getMouseClickDisplayDoneOrderPrice,
     &UserSettings::setMouseClickDisplayDoneOrderPrice, false},
    {1258, 5466, &UserSettings::getDisplayAdjustedPL, &UserSettings::setDisplayAdjustedPL, false},
    {1259, 5467, &UserSettings::getUpdateRealtimePosition, &UserSettings::setUpdateRealtimePosition,
     false},
    {1260, 5468, &UserSettings::getWithdrawConfirmWhenQuickTrade,
     &UserSettings::setWithdrawConfirmWhenQuickTrade, true},
}};

ProfileSetResult Refuse(ProfileField field, bool selectAll, int textId) {
    ShowMessage(LoadLocalizedString(textId));
    return {field, selectAll};
}

}  // namespace

std::span<const ProfileSwitchDef, kProfileSwitchCount> ProfileSwitches() {
    return kSwitches;
}

UserProfileForm LoadUserProfileForm(const UserSettings& settings, int maxOrderQuantity) {
    UserProfileForm form;
    form.defQuantity = FormatInt(settings.getDefQuantity());
    form.maxQuantity = FormatInt(maxOrderQuantity);
    // The getter gives 0 while EnableMarkupPoint is off, so a stored 5 then shows as 0.
    form.markupPoint = FormatInt(settings.getMarkupPoint());
    form.warningPrice = FormatInt(settings.getWarningPrice());
    // Read raw, so a negative percentage keeps its sign, whereas the price getter above drops it.
    form.warningPercent = FormatInt(settings.formValues().WaningPercent);
    // `!=` flips the value for inverted entries only: a setting that is on gives true != true, an
    // empty box.
    for (std::size_t i = 0; i < kSwitches.size(); ++i)
        form.checked[i] = (settings.*kSwitches[i].get)() != kSwitches[i].inverted;
    return form;
}

ProfileSetResult ApplyUserProfileForm(const UserProfileForm& form, int maxOrderQuantity,
                                      UserSettings& settings, EventBridge& bridge) {
    const OptionalInt quantity = ParseOptionalInt(form.defQuantity);
    if (!quantity) return Refuse(ProfileField::DefQuantity, false, kTextDefQuantityInvalid);
    // The limit itself passes: with a maximum of 50, 50 is stored and 51 refused. It comes from
    // the parameter; form.maxQuantity is not read.
    if (*quantity > maxOrderQuantity)
        return Refuse(ProfileField::DefQuantity, true, kTextDefQuantityAboveMax);
    // Text that yields no number counts as 0 and passes the range check, unlike the quantity
    // above.
    const int markup = ParseOptionalInt(form.markupPoint).value_or(0);
    if (markup < 0 || markup > 100)
        return Refuse(ProfileField::MarkupPoint, true, kTextMarkupOutOfRange);

    settings.setDefQuantity(*quantity);
    settings.setMarkupPoint(markup);
    settings.setWarningPrice(ParseOptionalInt(form.warningPrice).value_or(0));
    settings.setWaningPercent(ParseOptionalInt(form.warningPercent).value_or(0));
    for (std::size_t i = 0; i < kSwitches.size(); ++i)
        (settings.*kSwitches[i].set)(form.checked[i] != kSwitches[i].inverted);

    ShowMessage(LoadLocalizedString(kTextSettingSaved));
    bridge.broadcastSettingsChanged(kSettingsChangedOrderEntry);
    return {};
}

AccountRows LoadAccountRows(const AccountQuickSearchTable& table) {
    AccountRows rows;
    // Rows past the table's end keep their empty texts, because getItem returns false there.
    for (std::size_t n = 0; n < rows.size(); ++n) {
        std::shared_ptr<AccountQuickSearchTable::_AccountQuickSearchItem> item;
        if (table.getItem(n, item) && item)
            rows[n] = {item->nickName, item->accountId, item->phone};
    }
    return rows;
}

void ApplyAccountRows(const AccountRows& rows, AccountQuickSearchTable& table,
                      EventBridge& bridge) {
    // Emptying first guarantees room: there are as many rows as the table may hold, so add cannot
    // reach its bound.
    table.clear();
    for (const AccountRow& row : rows) {
        // A row with only a telephone is dropped. With rows 0 and 2 filled, row 2 becomes item 1
        // and reloads in the second row.
        if (row.nickName.empty() && row.accountId.empty()) continue;
        table.add(row.nickName, row.accountId, row.phone);
    }
    ShowMessage(LoadLocalizedString(kTextAccountsSaved));
    bridge.broadcastSettingsChanged(kSettingsChangedAccounts);
}

}  // namespace dorvane::vexa::frontend
