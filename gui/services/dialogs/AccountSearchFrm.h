#pragma once
#include <QDialog>
#include <memory>

#include "gui/controls/ListCtrlEx.h"
#include "gui/services/dialogs/AccountSearchRules.h"

class QPushButton;

// The modal "find account" dialog: the local accounts in six columns; a header click sorts, a
// click chooses, a double-click chooses and ends with OK.
namespace dorvane::vexa::frontend {

class AccountSearchFrm : public QDialog,
                         private CListCtrlEx::CallbackHandler,
                         private ListDisplayInfoSource {
public:
    // Control ids.
    static constexpr int kList = 1142;
    static constexpr int kOkButton = 1143;
    static constexpr int kCancelButton = 1144;

    AccountSearchFrm(const UIMetrics& metrics, PickerSource& source, QWidget* parent = nullptr);
    ~AccountSearchFrm() override;

    // kIdOk or kIdCancel.
    int DoModal();
    // 0 and the chosen account, or 0x83000010 with `out` untouched.
    int GetSelectedAccount(std::shared_ptr<const AccountView>& out) const {
        return rules_.GetSelectedAccount(out);
    }

    CListCtrlEx& List() { return *list_; }
    const AccountSearchRules& Rules() const { return rules_; }

private:
    void OnBnClickedOk();
    void OnBnClickedCancel();

    // CListCtrlEx::CallbackHandler
    ColorRef GetRowBkColor(int row, ItemData) override;
    ColorRef GetSelectedRowBkColor(int row, ItemData) override;
    ColorRef GetCellBkColor(int row, int col, ItemData) override;
    int GetCellTextFormat(int row, int col, ItemData, int offered) override;
    void OnCellSelected(int row, int col, ItemData, const std::wstring& text) override;
    void OnCellActivated(int row, int col, ItemData, const std::wstring& text) override;
    void OnHeaderClicked(int col) override;
    // ListDisplayInfoSource
    void OnGetDispInfo(int row, int col, std::wstring& text) override;

    AccountSearchRules rules_;
    CListCtrlEx* list_ = nullptr;
};

}  // namespace dorvane::vexa::frontend
