#pragma once
#include <string>
#include <string_view>

// How each settings file spells its switches, the two numberings of the display language, and
// the messages of the lists' limits. Every reader and writer goes through these helpers.
namespace dorvane::vexa::frontend {

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b);

// Config.ini: written "Yes"/"No"; read as on for "true" or "yes" in any letter case.
std::wstring YesNoText(bool on);
bool ReadYesNoSwitch(std::wstring_view text);

// The per-user files: written "true"/"false".
std::wstring LowerTrueFalseText(bool on);
// On for "true" in any letter case.
bool ReadTrueIgnoringCase(std::wstring_view text);
// On for "true" in any letter case or the empty text (switches that default to on).
bool ReadTrueOrEmpty(std::wstring_view text);
// On for "true" exactly as written.
bool ReadTrueExactCase(std::wstring_view text);

// OrderRule.ini: written "True"/"False"; read with ReadTrueIgnoringCase.
std::wstring CapitalTrueFalseText(bool on);

// Config.ini numbers the language 0 simplified Chinese, 1 traditional Chinese, anything else
// English; the windows use the index 0 English, 1 simplified, 2 traditional Chinese.
int LanguageIndexFromConfigValue(int value);
int ConfigValueFromLanguageIndex(int index);

// The lists whose size the readers bound; adding beyond the bound is refused with a message.
enum class BoundedList {
    WatchList,
    PriceAlerts,
    StoredOrders,
    OCOSettings,
    OCORules,
    AutoOCORules
};
inline constexpr int kMaxWatchListCodes = 32;
inline constexpr int kMaxPriceAlerts = 32;
inline constexpr int kMaxStoredOrders = 64;
inline constexpr int kMaxOCOSettingEntries = 64;
inline constexpr int kMaxOrderRules = 128;

int ListBound(BoundedList list);
// The message that tells the user the list is full (limit included).
std::wstring ListFullText(BoundedList list);
void ShowListFullMessage(BoundedList list);
// The message after a conversion of older files that left `count` entries out.
std::wstring LegacyEntriesLeftOutText(int count);

// Ids of the texts above in the string table (English fallbacks are built in).
inline constexpr int kTextWatchListFull = 9010;
inline constexpr int kTextPriceAlertsFull = 9011;
inline constexpr int kTextStoredOrdersFull = 9012;
inline constexpr int kTextOCOSettingsFull = 9013;
inline constexpr int kTextOCORulesFull = 9014;
inline constexpr int kTextAutoOCORulesFull = 9015;
inline constexpr int kTextLegacyEntriesLeftOut = 9016;

}  // namespace dorvane::vexa::frontend
