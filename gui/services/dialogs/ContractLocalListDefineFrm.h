#pragma once
#include <QDialog>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/ListCtrlEx.h"
#include "gui/services/dialogs/ContractLocalListRules.h"
#include "gui/services/dialogs/PickerSource.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The modal editor of one local watch list: the local contracts of a product, month, year and
// kind (or all of them) on the left, the list on the right, moves between them, and Close that
// stores the list. It draws and forwards input; the moves are ContractLocalListRules.
namespace dorvane::vexa::frontend {

class ContractListSet;
class UIMetrics;

// The editor's contracts from the pickers' source: the codes of a query, and the display name
// of a code the last query returned (the index codes have none).
class PickerLocalContractSource final : public LocalContractSource {
public:
    explicit PickerLocalContractSource(PickerSource& source) : source_(source) {}
    bool queryLocalContracts(int year, int month, wchar_t kind, const std::wstring& product,
                             std::vector<std::wstring>& codes) override;
    std::wstring displayName(const std::wstring& code) override;

private:
    PickerSource& source_;
    std::map<std::wstring, std::wstring> names_;
};

class ContractLocalListDefineFrm : public QDialog {
public:
    // Control ids.
    static constexpr int kProductCombo = 1242, kMonthCombo = 1243, kYearCombo = 1244;
    static constexpr int kFuturesRadio = 1089, kCallRadio = 1140, kPutRadio = 1141;
    static constexpr int kShowAll = 1230, kFilter = 1191, kInfoLine = 1231;
    static constexpr int kLeftList = 1154, kRightList = 1155;
    static constexpr int kAdd = 1232, kRemove = 1233, kClose = 1234, kRemoveAll = 1235;

    // `lists` is the local set; list n (1-5) is edited. `year` and `month` are today's.
    ContractLocalListDefineFrm(LocalContractSource& source, ContractListSet& lists, int n,
                               const UIMetrics& metrics, int year, int month,
                               QWidget* parent = nullptr);
    ~ContractLocalListDefineFrm() override;

    // QDialog::Accepted when Close stored a changed list, else Rejected.
    int DoModal();

    void RefreshContractList();
    void OnFilterChanged();
    void AddSelectedContracts();
    void RemoveSelectedContracts();
    void RemoveAll();
    void OnCloseButton();

    const ContractLocalListRules& Rules() const { return rules_; }
    CListCtrlEx& LeftList() { return *left_; }
    CListCtrlEx& RightList() { return *right_; }
    QLabel& InfoLine() { return *info_; }
    QComboBox& ProductCombo() { return *product_; }
    QComboBox& MonthCombo() { return *month_; }
    QComboBox& YearCombo() { return *year_; }
    QCheckBox& ShowAllBox() { return *showAll_; }
    QLineEdit& FilterEdit() { return *filter_; }
    QRadioButton& CallRadio() { return *call_; }
    QRadioButton& PutRadio() { return *put_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    class LeftRows final : public CListCtrlEx::CallbackHandler, public ListDisplayInfoSource {
    public:
        explicit LeftRows(ContractLocalListDefineFrm& frm) : frm_(frm) {}
        void OnGetDispInfo(int row, int col, std::wstring& text) override;
        void OnCellSelected(int row, int, ItemData, const std::wstring&) override;
        void OnCellActivated(int row, int, ItemData, const std::wstring&) override;

    private:
        ContractLocalListDefineFrm& frm_;
    };
    class RightRows final : public CListCtrlEx::CallbackHandler {
    public:
        explicit RightRows(ContractLocalListDefineFrm& frm) : frm_(frm) {}
        void OnCellActivated(int, int, ItemData, const std::wstring&) override;

    private:
        ContractLocalListDefineFrm& frm_;
    };

    void OnSelectionChoice();
    void ShowLeftRows();
    void ShowRightRows();
    std::vector<int> SelectedRows(const CListCtrlEx& list) const;

    ContractListSet& lists_;
    int listNumber_;
    ContractLocalListRules rules_;
    LeftRows leftRows_;
    RightRows rightRows_;
    QComboBox* product_ = nullptr;
    QComboBox* month_ = nullptr;
    QComboBox* year_ = nullptr;
    QRadioButton* futures_ = nullptr;
    QRadioButton* call_ = nullptr;
    QRadioButton* put_ = nullptr;
    QCheckBox* showAll_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QLabel* info_ = nullptr;
    CListCtrlEx* left_ = nullptr;
    CListCtrlEx* right_ = nullptr;
    int firstYear_ = 0;
};

}  // namespace dorvane::vexa::frontend
