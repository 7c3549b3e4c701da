#pragma once
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gui/settings/UserSettings.h"

// The rules of the "OCO Setting" window: the per-contract OCO settings of five product codes,
// edited on the window's own copy and handed to the settings on "Ok".
namespace dorvane::vexa::frontend {

class SettingsContext;

// The codes the window offers, in combo order.
inline constexpr std::array<const wchar_t*, 5> kOCOSettingCodes{L"HSI", L"MHI", L"HHI", L"MCH",
                                                                L"HTI"};
// The combo index of a code; -1 for any other code (compared exactly).
int OCOSettingCodeIndex(const std::wstring& code);

struct OCOSettingColumnDef {
    int textId;
    int widthAdd;  // to a fifth of the list's width
};
std::span<const OCOSettingColumnDef, 5> OCOSettingColumns();

// Text ids of the window.
inline constexpr int kTextOCOSettingTitle = 5680;
inline constexpr int kTextSelectContractFirst = 5695;
inline constexpr int kTextInvalidDefaultPoint = 5696;
inline constexpr int kTextInvalidNumber = 5697;

// The window's individual-setting controls.
struct OCOSettingFields {
    int contractIndex = -1;  // -1 nothing selected
    std::wstring triggerMarkup;
    std::wstring markupBy;
    bool enableMarkup = false;
    bool autoOCO = false;
    // "Markup By" is editable exactly while "Enable Markup" is checked.
    bool markupByEnabled() const { return enableMarkup; }
};

class OCOSettingEditor {
public:
    using Entries = UserSettings::OCOSettingEntries;

    // Copies the settings' entries.
    explicit OCOSettingEditor(SettingsContext& context);

    const Entries& entries() const { return entries_; }
    int RowCount() const { return static_cast<int>(entries_.size()); }
    std::wstring CellText(int row, int col) const;

    // A row clicked: false when its contract is not one of the five codes (nothing changes);
    // otherwise the combo selects the code and the fields show the entry.
    bool SelectRow(int row, OCOSettingFields& fields) const;
    // The combo's selection changed (fields.contractIndex): the fields show that code's entry,
    // or cleared fields without one.
    void ContractChanged(OCOSettingFields& fields) const;
    // "Add/Save": false (with the message shown) when a field is invalid.
    bool AddSave(const OCOSettingFields& fields);
    // "Remove": erases the selected code's entry and clears the fields; false when nothing
    // was removed.
    bool Remove(OCOSettingFields& fields);
    // "Ok": the settings take the window's entries.
    void Ok();

    static void FillFields(const OCOSettingEntry& entry, OCOSettingFields& fields);
    static void ClearFields(OCOSettingFields& fields);

private:
    std::shared_ptr<OCOSettingEntry> Find(const std::wstring& code) const;

    SettingsContext& context_;
    Entries entries_;
};

}  // namespace dorvane::vexa::frontend
