/*
 * Translates switches and language numbers between memory and the spellings of the settings files,
 * and builds the messages about full lists. One table row ties a bounded list to its limit and its
 * text, so ListBound and the number in ListFullText cannot drift apart. The functions keep no
 * state.
 */
#include "gui/settings/SettingsText.h"

#include <cwctype>

#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"

namespace dorvane::vexa::frontend {
namespace {

struct BoundedListRow {
    BoundedList list;
    int bound;
    int textId;
    const wchar_t* english;  // "%d" stands for the bound
};

constexpr BoundedListRow kBoundedLists[] = {
    {BoundedList::WatchList, kMaxWatchListCodes, kTextWatchListFull,
     L"A watch list can hold at most %d contracts. Remove one before adding another."},
    {BoundedList::PriceAlerts, kMaxPriceAlerts, kTextPriceAlertsFull,
     L"At most %d price alerts can be kept. Remove one before adding another."},
    {BoundedList::StoredOrders, kMaxStoredOrders, kTextStoredOrdersFull,
     L"At most %d stored orders can be kept. Remove one before adding another."},
    {BoundedList::OCOSettings, kMaxOCOSettingEntries, kTextOCOSettingsFull,
     L"At most %d OCO settings can be kept. Remove one before adding another."},
    {BoundedList::OCORules, kMaxOrderRules, kTextOCORulesFull,
     L"At most %d OCO orders can be kept. Remove one before adding another."},
    {BoundedList::AutoOCORules, kMaxOrderRules, kTextAutoOCORulesFull,
     L"At most %d automatic OCO orders can be kept. Remove one before adding another."},
};

const BoundedListRow& Row(BoundedList list) {
    for (const BoundedListRow& row : kBoundedLists)
        if (row.list == list) return row;
    // A list without a row would take the watch list's bound and text, so a new BoundedList value
    // needs its own row in the table.
    return kBoundedLists[0];
}

// Replaces only the first "%d", by plain search rather than printf-style formatting, so a
// translation without the mark just comes back unchanged. With 32, "at most %d contracts" becomes
// "at most 32 contracts".
std::wstring WithNumber(std::wstring text, int number) {
    const std::size_t at = text.find(L"%d");
    if (at != std::wstring::npos) text.replace(at, 2, std::to_wstring(number));
    return text;
}

}  // namespace

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    // Equal lengths keep b[i] in range below. Letters are then compared one by one through
    // towlower, which follows the current C locale.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

std::wstring YesNoText(bool on) {
    return on ? L"Yes" : L"No";
}
// Any other text, "1" and the empty text included, reads as off.
bool ReadYesNoSwitch(std::wstring_view text) {
    return EqualsIgnoringCase(text, L"true") || EqualsIgnoringCase(text, L"yes");
}

std::wstring LowerTrueFalseText(bool on) {
    return on ? L"true" : L"false";
}
bool ReadTrueIgnoringCase(std::wstring_view text) {
    return EqualsIgnoringCase(text, L"true");
}
bool ReadTrueOrEmpty(std::wstring_view text) {
    return text.empty() || ReadTrueIgnoringCase(text);
}
// "True" and "TRUE" read as off here, unlike in the two readers above.
bool ReadTrueExactCase(std::wstring_view text) {
    return text == L"true";
}

std::wstring CapitalTrueFalseText(bool on) {
    return on ? L"True" : L"False";
}

int LanguageIndexFromConfigValue(int value) {
    if (value == 0) return kLanguageSimplifiedChinese;
    if (value == 1) return kLanguageTraditionalChinese;
    return kLanguageEnglish;
}

// Index 1 gives 0, index 2 gives 1 and index 0 gives 2. An unknown file value such as 7 is read as
// English and so would be written back as 2.
int ConfigValueFromLanguageIndex(int index) {
    if (index == kLanguageSimplifiedChinese) return 0;
    if (index == kLanguageTraditionalChinese) return 1;
    return 2;
}

int ListBound(BoundedList list) {
    return Row(list).bound;
}

std::wstring ListFullText(BoundedList list) {
    const BoundedListRow& row = Row(list);
    return WithNumber(LoadLocalizedStringInto(row.textId, row.english), row.bound);
}

void ShowListFullMessage(BoundedList list) {
    ShowInfoDialog(ListFullText(list));
}

std::wstring LegacyEntriesLeftOutText(int count) {
    return WithNumber(LoadLocalizedStringInto(kTextLegacyEntriesLeftOut,
                                              L"%d entries of the older settings files were not "
                                              L"converted because their lists are full."),
                      count);
}

}  // namespace dorvane::vexa::frontend
