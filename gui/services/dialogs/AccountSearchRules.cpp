/*
 * Holds the account picker's data apart from its window. The rows are read once in the constructor
 * and re-sorted in place by header clicks, and cell texts are produced on demand from the row's
 * account. The column table supplies captions, alignment, widths and sort keys, and its order must
 * match the column numbers used in cellText() and cellColor().
 */
#include "gui/services/dialogs/AccountSearchRules.h"

#include "gui/common/ColumnTables.h"
#include "gui/common/LocalizedText.h"
#include "gui/services/dialogs/InfoTexts.h"

namespace dorvane::vexa::frontend {

const std::array<AccountColumn, kAccountColumnCount>& AccountColumns() {
    static const std::array<AccountColumn, kAccountColumnCount> columns{{
        {info_text::kColumnLocal, kColumnCentre, 0, 0},
        {info_text::kColumnForeign, kColumnCentre, 1, 1},
        {info_text::kColumnOtherSys, kColumnCentre, 2, -1},
        {info_text::kColumnAccountName, kColumnLeft, 3, 2},
        {info_text::kColumnAeCode, kColumnLeft, 4, 3},
        {info_text::kColumnStatus, kColumnLeft, 5, 4},
    }};
    return columns;
}

std::wstring AccountStatusWord(const OptionalText& status) {
    // An absent or empty status becomes L'\0' and so ends as unknown. The comparison is
    // case-sensitive: "A" is active, "a" is unknown.
    const wchar_t first = status && !status->empty() ? status->front() : L'\0';
    if (first == L'A') return LoadLocalizedString(info_text::kStatusActive);
    if (first == L'S') return LoadLocalizedString(info_text::kStatusSuspended);
    return LoadLocalizedString(info_text::kStatusUnknown);
}

AccountSearchRules::AccountSearchRules(PickerSource& source) {
    PickerAccountRows rows;
    if (source.getLocalAccounts(rows) == 0) rows_ = std::move(rows);
}

std::wstring AccountSearchRules::cellText(int row, int column) const {
    if (row < 0 || row >= rowCount()) return {};
    const AccountView& account = *rows_[static_cast<std::size_t>(row)];
    auto text = [](const OptionalText& t) { return t.value_or(std::wstring()); };
    switch (column) {
        case 0:
            return text(account.getId());
        case 1:
            return text(account.getForeignId());
        case 2:
            return L"---";
        case 3:
            return text(account.getName());
        case 4:
            return text(account.getAECode());
        case 5:
            return AccountStatusWord(account.getStatus());
        default:
            return {};
    }
}

ColorRef AccountSearchRules::cellColor(int column) const {
    return column == 1 || column == 2 ? kAccountForeignCellColor : kAccountRowColor;
}

void AccountSearchRules::selectRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    // The choice is kept as a shared pointer rather than a row number, so a later sort does not
    // change which account is chosen. An out-of-range row leaves the previous choice in place.
    selection_ = rows_[static_cast<std::size_t>(row)];
}

void AccountSearchRules::headerClicked(int column) {
    if (column < 0 || column >= kAccountColumnCount) return;
    // The columns share one direction: a first click on column 3 sorts ascending with key 2, and a
    // following click on column 4 sorts descending with key 3.
    SortAccountList(rows_, AccountColumns()[static_cast<std::size_t>(column)].sortKey, ascending_);
    ascending_ = !ascending_;
}

int AccountSearchRules::okResult() const {
    return selection_ ? kIdOk : kIdCancel;
}

int AccountSearchRules::GetSelectedAccount(std::shared_ptr<const AccountView>& out) const {
    if (!selection_) return kResultNotFound;
    out = selection_;
    return 0;
}

}  // namespace dorvane::vexa::frontend
