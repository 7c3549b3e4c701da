#pragma once
#include <array>
#include <span>
#include <string>

#include "gui/settings/UserSettings.h"

// The rules of the "Settings" tab page: the order-entry options of the [Form] section and the
// account quick-search table. The page's widgets fill a form from the settings, hand the typed
// form back on "Set", and draw what the result says.
namespace dorvane::vexa::frontend {

class EventBridge;

// One check box of the page: control id, caption text id, the option it shows and whether it
// is phrased as a skip option (checked means the option is off).
struct ProfileSwitchDef {
    int controlId;
    int textId;
    bool (UserSettings::*get)() const;
    void (UserSettings::*set)(bool);
    bool inverted;
};
inline constexpr std::size_t kProfileSwitchCount = 15;
// In the page's order from top to bottom; entry 0 is "Markup(0 - 100)".
std::span<const ProfileSwitchDef, kProfileSwitchCount> ProfileSwitches();

// Control ids of the page's edits and buttons.
inline constexpr int kCtlDefQuantity = 1262;
inline constexpr int kCtlMaxQuantity = 1264;
inline constexpr int kCtlEnableMarkup = 1265;
inline constexpr int kCtlMarkupPoint = 1266;
inline constexpr int kCtlWarningPrice = 1269;
inline constexpr int kCtlWarningPercent = 1270;
inline constexpr int kCtlOCOSettingButton = 1275;

// Text ids of the page.
inline constexpr int kTextSettingsTab = 5121;
inline constexpr int kTextUserSettings = 5451;
inline constexpr int kTextDefaultQuantity = 5452;
inline constexpr int kTextMaxDefaultQuantity = 5453;
inline constexpr int kTextSet = 5469;
inline constexpr int kTextMonthCode = 5470;
inline constexpr int kTextAccountList = 5471;
inline constexpr int kTextAccountSearch = 5472;
inline constexpr int kTextOCOSetting = 5473;
inline constexpr int kTextSettingSaved = 5474;
inline constexpr int kTextNick = 5475;
inline constexpr int kTextAccountColumn = 5476;
inline constexpr int kTextTelephone = 5477;
inline constexpr int kTextAccountsSaved = 5478;
// Messages of a refused "Set".
inline constexpr int kTextDefQuantityInvalid = 9030;
inline constexpr int kTextDefQuantityAboveMax = 9031;
inline constexpr int kTextMarkupOutOfRange = 9032;

struct UserProfileForm {
    std::wstring defQuantity;
    std::wstring maxQuantity;
    std::wstring markupPoint;
    std::wstring warningPrice;
    std::wstring warningPercent;
    std::array<bool, kProfileSwitchCount> checked{};  // by ProfileSwitches() order
};

// What the page shows when it is created.
UserProfileForm LoadUserProfileForm(const UserSettings& settings, int maxOrderQuantity);

enum class ProfileField { None, DefQuantity, MarkupPoint };
struct ProfileSetResult {
    ProfileField failed = ProfileField::None;  // the field to focus
    bool selectAll = false;                    // select its whole text as well
};

// "Set": checks every field first; a failure shows the field's message and stores nothing.
// Otherwise stores every option, tells the user, and broadcasts the settings change
// (wParam 0) before returning.
ProfileSetResult ApplyUserProfileForm(const UserProfileForm& form, int maxOrderQuantity,
                                      UserSettings& settings, EventBridge& bridge);

// The A/C list: 20 rows of nick name, account id and telephone.
inline constexpr int kAccountRows = AccountQuickSearchTable::kMaxItems;
struct AccountRow {
    std::wstring nickName;
    std::wstring accountId;
    std::wstring phone;
    bool operator==(const AccountRow&) const = default;
};
using AccountRows = std::array<AccountRow, kAccountRows>;

AccountRows LoadAccountRows(const AccountQuickSearchTable& table);
// The account "Set": the table takes the rows that have a nick name or an account id, packed
// in row order; the user is told and the change is broadcast (wParam 1).
void ApplyAccountRows(const AccountRows& rows, AccountQuickSearchTable& table, EventBridge& bridge);

}  // namespace dorvane::vexa::frontend
