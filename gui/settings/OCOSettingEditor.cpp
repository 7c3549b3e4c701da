/*
 * Keeps a list of per-contract entries and converts between them, the cell texts and the dialog's
 * field values. A contract code identifies an entry: AddSave changes the entry that Find returns
 * or appends a new one, so saving does not add a second entry for a code. The fields'
 * contractIndex picks the code from kOCOSettingCodes, and an index outside that array counts as no
 * selection. Ok passes the list to the settings context.
 */
#include "gui/settings/OCOSettingEditor.h"

#include <algorithm>

#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/ValueFormat.h"
#include "gui/settings/SettingsContext.h"

namespace dorvane::vexa::frontend {
namespace {

// The additions cancel out (4 × -8 + 32 = 0), so the columns together take five fifths of the list
// width. Their order must match the cases in CellText.
constexpr std::array<OCOSettingColumnDef, 5> kColumns{{
    {5684, -8},
    {5691, -8},
    {5692, -8},
    {5693, 32},
    {5694, -8},
}};

}  // namespace

int OCOSettingCodeIndex(const std::wstring& code) {
    for (std::size_t i = 0; i < kOCOSettingCodes.size(); ++i)
        if (code == kOCOSettingCodes[i]) return static_cast<int>(i);
    return -1;
}

std::span<const OCOSettingColumnDef, 5> OCOSettingColumns() {
    return kColumns;
}

OCOSettingEditor::OCOSettingEditor(SettingsContext& context) : context_(context) {
    // Entries are cloned rather than shared, so editing does not touch the objects read here. Null
    // pointers are dropped, which lets the other methods dereference without a check.
    for (const auto& entry : context_.getOCOSettingEntries())
        if (entry) entries_.push_back(std::make_shared<OCOSettingEntry>(*entry));
}

std::wstring OCOSettingEditor::CellText(int row, int col) const {
    if (row < 0 || row >= RowCount()) return {};
    const OCOSettingEntry& entry = *entries_[static_cast<std::size_t>(row)];
    switch (col) {
        case 0:
            return entry.contract;
        case 1:
            return FormatOptionalInt(entry.triggerMarkup, true);
        case 2:
            return FormatOptionalInt(entry.markupBy, true);
        // Auto OCO comes before the markup switch here, the reverse of the dialog's control order.
        case 3:
            return entry.autoOCO ? L"T" : L"F";
        case 4:
            return entry.enableMarkup ? L"T" : L"F";
        default:
            return {};
    }
}

bool OCOSettingEditor::SelectRow(int row, OCOSettingFields& fields) const {
    if (row < 0 || row >= RowCount()) return false;
    const OCOSettingEntry& entry = *entries_[static_cast<std::size_t>(row)];
    const int index = OCOSettingCodeIndex(entry.contract);
    // An entry with a code outside the five is listed but cannot be loaded into the fields; it
    // stays in entries_.
    if (index < 0) return false;
    fields.contractIndex = index;
    FillFields(entry, fields);
    return true;
}

void OCOSettingEditor::ContractChanged(OCOSettingFields& fields) const {
    // Clearing comes first, so a missing selection or a code without an entry leaves zeros and
    // unchecked boxes. contractIndex is kept.
    ClearFields(fields);
    if (fields.contractIndex < 0 ||
        fields.contractIndex >= static_cast<int>(kOCOSettingCodes.size()))
        return;
    if (auto entry = Find(kOCOSettingCodes[static_cast<std::size_t>(fields.contractIndex)]))
        FillFields(*entry, fields);
}

bool OCOSettingEditor::AddSave(const OCOSettingFields& fields) {
    if (fields.contractIndex < 0 ||
        fields.contractIndex >= static_cast<int>(kOCOSettingCodes.size())) {
        ShowMessage(LoadLocalizedString(kTextSelectContractFirst));
        return false;
    }
    // Every check runs before entries_ is touched, so a refused save changes nothing.
    const OptionalInt trigger = ParseOptionalInt(fields.triggerMarkup);
    if (!trigger) {
        ShowMessage(LoadLocalizedString(kTextInvalidDefaultPoint));
        return false;
    }
    // With the markup switch off, the text is ignored and 0 is stored: a leftover 15 or an empty
    // field neither blocks the save nor is kept.
    const OptionalInt markupBy = ParseOptionalInt(fields.enableMarkup ? fields.markupBy : L"0");
    if (!markupBy) {
        ShowMessage(LoadLocalizedString(kTextInvalidNumber));
        return false;
    }
    const std::wstring code = kOCOSettingCodes[static_cast<std::size_t>(fields.contractIndex)];
    std::shared_ptr<OCOSettingEntry> entry = Find(code);
    if (!entry) {
        entry = std::make_shared<OCOSettingEntry>();
        // The list shares this object, so the assignments below fill the listed entry.
        entries_.push_back(entry);
    }
    entry->contract = code;
    entry->enableMarkup = fields.enableMarkup;
    entry->autoOCO = fields.autoOCO;
    entry->triggerMarkup = *trigger;
    entry->markupBy = *markupBy;
    return true;
}

bool OCOSettingEditor::Remove(OCOSettingFields& fields) {
    if (fields.contractIndex < 0 ||
        fields.contractIndex >= static_cast<int>(kOCOSettingCodes.size()))
        return false;
    const std::wstring code = kOCOSettingCodes[static_cast<std::size_t>(fields.contractIndex)];
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const auto& entry) { return entry->contract == code; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    // The selected index survives, so the same code can be entered again at once.
    ClearFields(fields);
    return true;
}

void OCOSettingEditor::Ok() {
    context_.setOCOSettingEntries(entries_);
}

void OCOSettingEditor::FillFields(const OCOSettingEntry& entry, OCOSettingFields& fields) {
    fields.triggerMarkup = FormatOptionalInt(entry.triggerMarkup, true);
    fields.markupBy = FormatOptionalInt(entry.markupBy, true);
    fields.enableMarkup = entry.enableMarkup;
    fields.autoOCO = entry.autoOCO;
}

void OCOSettingEditor::ClearFields(OCOSettingFields& fields) {
    fields.triggerMarkup = L"0";
    fields.markupBy = L"0";
    fields.enableMarkup = false;
    fields.autoOCO = false;
}

std::shared_ptr<OCOSettingEntry> OCOSettingEditor::Find(const std::wstring& code) const {
    for (const auto& entry : entries_)
        if (entry->contract == code) return entry;
    return nullptr;
}

}  // namespace dorvane::vexa::frontend
