#pragma once
#include <QDialog>
#include <QWidget>
#include <memory>
#include <vector>

#include "gui/controls/ListCtrlEx.h"
#include "gui/services/dialogs/ContractSearchRules.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabBar;

// The modal "Search Contract" dialog: a Local tab (product, month, year and type, with Filter
// and Show All) and, when the caller asks, a Foreign tab (the futures of one market). A
// double-click picks the row as OK does; Escape never closes it.
namespace dorvane::vexa::frontend {

class ContractSearchFrm;

// One page's list: one full-width column without a header, texts from the rules.
class ContractSearchPage : public QWidget,
                           private CListCtrlEx::CallbackHandler,
                           private ListDisplayInfoSource {
public:
    ContractSearchPage(ContractSearchFrm& picker, ContractSearchRules& rules, PickerPage page,
                       QPushButton& okButton, QWidget* parent);
    ~ContractSearchPage() override;
    CListCtrlEx& List() { return *list_; }
    // The rules' rows changed: the row count is set again and the name line emptied.
    void RowsChanged();
    // The rules take the row the list shows selected (-1: none).
    void TakeSelectedRow();

protected:
    void MakeList(int listId, int nameId, const QRect& nameRect, const QRect& listRect);

    ContractSearchRules& rules_;
    PickerPage page_;
    QPushButton& okButton_;

private:
    int GetCellTextFormat(int row, int col, ItemData, int offered) override;
    void OnCellSelected(int row, int col, ItemData, const std::wstring& text) override;
    void OnCellActivated(int row, int col, ItemData, const std::wstring& text) override;
    void OnGetDispInfo(int row, int col, std::wstring& text) override;
    void OnRowSelectionChanged();

    CListCtrlEx* list_ = nullptr;
    QLabel* name_ = nullptr;
};

class ContractSearchLocalPage : public ContractSearchPage {
public:
    static constexpr int kProductCombo = 1137;
    static constexpr int kMonthCombo = 1138;
    static constexpr int kYearCombo = 1139;
    static constexpr int kFuturesRadio = 1089;
    static constexpr int kCallRadio = 1140;
    static constexpr int kPutRadio = 1141;
    static constexpr int kNameText = 1145;
    static constexpr int kList = 1154;

    ContractSearchLocalPage(ContractSearchFrm& picker, ContractSearchRules& rules,
                            QPushButton& okButton, QWidget* parent);
    // Hands the combos' and radios' choice to the rules.
    void ReadChoice();

private:
    QComboBox* product_ = nullptr;
    QComboBox* month_ = nullptr;
    QComboBox* year_ = nullptr;
    QRadioButton* call_ = nullptr;
    QRadioButton* put_ = nullptr;
};

class ContractSearchForeignPage : public ContractSearchPage {
public:
    static constexpr int kMarketCombo = 1155;
    static constexpr int kNameText = 1149;
    static constexpr int kList = 1095;

    ContractSearchForeignPage(ContractSearchFrm& picker, ContractSearchRules& rules,
                              QPushButton& okButton, QWidget* parent);
};

class ContractSearchFrm : public QDialog {
public:
    static constexpr int kTabControl = 1134;
    static constexpr int kShowAllButton = 1132;
    static constexpr int kFilterButton = 1133;
    static constexpr int kOkButton = 1135;
    static constexpr int kCancelButton = 1136;

    ContractSearchFrm(PickerSource& source, bool showForeign, QWidget* parent = nullptr);
    ~ContractSearchFrm() override;

    // kIdOk or kIdCancel.
    int DoModal();
    // The chosen contract, or nullptr.
    std::shared_ptr<const ContractView> GetSelectedContract() const {
        return rules_.GetSelectedContract();
    }

    ContractSearchRules& Rules() { return rules_; }
    ContractSearchLocalPage& LocalPage() { return *local_; }
    ContractSearchForeignPage* ForeignPage() { return foreign_; }
    QTabBar& Tabs() { return *tabs_; }

    void OnFilter();
    void OnShowAll();
    void OnOk();

private:
    void OnTabChanged(int index);

    ContractSearchRules rules_;
    QTabBar* tabs_ = nullptr;
    QPushButton* ok_ = nullptr;
    ContractSearchLocalPage* local_ = nullptr;
    ContractSearchForeignPage* foreign_ = nullptr;
    std::vector<ContractSearchPage*> pages_;
};

}  // namespace dorvane::vexa::frontend
