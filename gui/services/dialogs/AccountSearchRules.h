#pragma once
#include <array>
#include <memory>
#include <string>

#include "gui/common/ListSorting.h"
#include "gui/common/UserMessages.h"
#include "gui/controls/UIMetrics.h"
#include "gui/services/dialogs/PickerSource.h"

// The account picker's rules: the local accounts in six columns, one sort direction for every
// header, the status words, and the choice handed back. The window draws and forwards input.
namespace dorvane::vexa::frontend {

struct AccountColumn {
    int captionId;
    int format;     // column format: kColumnLeft or kColumnCentre
    int widthKind;  // UIMetrics::GetColumnWidthByKind
    int sortKey;    // SortAccountList's kind; -1: none of its own (the id, as the fallback)
};
inline constexpr int kAccountColumnCount = 6;
const std::array<AccountColumn, kAccountColumnCount>& AccountColumns();

// "Active", "Suspended" or "Unknown" by the status text's first letter.
std::wstring AccountStatusWord(const OptionalText& status);

// Cell colours of the list (0x00BBGGRR).
inline constexpr ColorRef kAccountRowColor = 0xFFFFFF;
inline constexpr ColorRef kAccountSelectedRowColor = 0xFFE5B3;
inline constexpr ColorRef kAccountForeignCellColor = 0xB3E4FF;

class AccountSearchRules {
public:
    // Reads the local accounts once; a failing read leaves the list empty.
    explicit AccountSearchRules(PickerSource& source);

    int rowCount() const { return static_cast<int>(rows_.size()); }
    std::wstring cellText(int row, int column) const;
    ColorRef cellColor(int column) const;

    // A click or a keyboard move onto a row, and a double-click (which then ends with OK).
    void selectRow(int row);
    // Sorts by the column's key in the current direction, then flips the direction.
    void headerClicked(int column);
    bool nextSortAscending() const { return ascending_; }

    // The dialog's result for OK: kIdOk with a selection, else kIdCancel.
    int okResult() const;
    // Cancel forgets the selection.
    void cancel() { selection_.reset(); }

    // 0 and the chosen account, or 0x83000010 with `out` untouched.
    int GetSelectedAccount(std::shared_ptr<const AccountView>& out) const;
    const AccountList& rows() const { return rows_; }

private:
    AccountList rows_;
    std::shared_ptr<const AccountView> selection_;
    bool ascending_ = true;
};

}  // namespace dorvane::vexa::frontend
