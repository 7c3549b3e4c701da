#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gui/services/dialogs/PickerSource.h"

// The contract picker's rules: the Local page's product, month, year and type choices with
// Filter and Show All, the Foreign page's markets and their futures, the row texts and the
// choice handed back. The windows draw and forward input.
namespace dorvane::vexa::frontend {

struct ProductChoice {
    const wchar_t* text;  // shown as is unless textId is set
    int textId;           // 0: none
    const wchar_t* code;  // empty: the stock contracts
};
inline constexpr int kProductChoiceCount = 7;
const std::array<ProductChoice, kProductChoiceCount>& ProductChoices();
std::wstring ProductChoiceText(const ProductChoice& choice);

enum class PickerPage { Local = 0, Foreign = 1 };

class ContractSearchRules {
public:
    // The year choices are this year and the next, and the month starts on this month, both
    // by the platform clock's local date. The local list stays empty until the first Filter.
    ContractSearchRules(PickerSource& source, bool showForeign);

    bool showsForeign() const { return showForeign_; }

    // Local page choices, in combo order.
    std::vector<std::wstring> productTexts() const;
    std::vector<std::wstring> monthTexts() const;
    std::vector<std::wstring> yearTexts() const;
    int initialMonthIndex() const { return initialMonth_ - 1; }

    // The Local page's current choices (combo indexes; type 'F', 'C' or 'P').
    void setLocalChoice(int productIndex, int monthIndex, int yearIndex, wchar_t type);
    std::wstring productCode() const;
    int month() const;
    int year() const;
    wchar_t contractType() const { return type_; }

    // The tab the user is on.
    void setCurrentPage(PickerPage page) { page_ = page; }
    PickerPage currentPage() const { return page_; }

    // Filter: on the Local tab only, the local contracts of the current choices.
    void filter();
    // Show All: every local contract, whichever tab is current.
    void showAll();

    // The Foreign page's markets (read once at construction) and a market chosen; a failing
    // query keeps the rows shown.
    const std::vector<std::wstring>& markets() const { return markets_; }
    void marketChanged(int marketIndex);

    int rowCount(PickerPage page) const;
    // The local row's code, or "/" and the foreign row's code.
    std::wstring rowText(PickerPage page, int row) const;
    // The name the page shows for its selected row.
    std::wstring rowDisplayName(PickerPage page, int row) const;
    std::shared_ptr<const ContractView> rowContract(PickerPage page, int row) const;

    // The first selected row of each page (-1: none); a new list clears it.
    void setSelectedRow(PickerPage page, int row);

    // OK: the selected row of the current page; kIdOk with a contract, else kIdCancel.
    int ok();
    std::shared_ptr<const ContractView> GetSelectedContract() const { return selection_; }

private:
    ContractRows& rows(PickerPage page) {
        return page == PickerPage::Local ? localRows_ : foreignRows_;
    }
    const ContractRows& rows(PickerPage page) const {
        return page == PickerPage::Local ? localRows_ : foreignRows_;
    }
    void setLocalRows(ContractRows rows);

    PickerSource& source_;
    bool showForeign_;
    int currentYear_ = 0;
    int initialMonth_ = 1;
    int productIndex_ = 0;
    int monthIndex_ = 0;
    int yearIndex_ = 0;
    wchar_t type_ = L'F';
    PickerPage page_ = PickerPage::Local;
    std::vector<std::wstring> markets_;
    ContractRows localRows_, foreignRows_;
    int localSelected_ = -1, foreignSelected_ = -1;
    std::shared_ptr<const ContractView> selection_;
};

}  // namespace dorvane::vexa::frontend
