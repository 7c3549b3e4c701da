#pragma once
#include <QDialog>

#include "gui/controls/ListCtrlEx.h"
#include "gui/services/dialogs/ForeignWatchListRules.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// The modal editor of one foreign watch list: a market's futures on the left, the list's
// entries on the right, moves between them; Close writes the entries back when something moved.
namespace dorvane::vexa::frontend {

class ContractForeignListDefineFrm : public QDialog {
public:
    // Control ids.
    static constexpr int kLeftList = 1095;
    static constexpr int kMarketLabel = 1150;
    static constexpr int kMarketCombo = 1155;
    static constexpr int kRightList = 1156;
    static constexpr int kShowAll = 1228;
    static constexpr int kFilter = 1236;
    static constexpr int kAdd = 1237;
    static constexpr int kRemove = 1238;
    static constexpr int kClose = 1239;
    static constexpr int kRemoveAll = 1240;
    static constexpr int kTitleLabel = 1241;

    // `lists` is the user's foreign watch lists; `listNumber` 1 to 5. Both outlive the dialog.
    ContractForeignListDefineFrm(WatchListMarketSource& source, ContractListSet& lists,
                                 int listNumber, const UIMetrics& metrics,
                                 QWidget* parent = nullptr);
    ~ContractForeignListDefineFrm() override;

    // kIdOk after Close with a move, else kIdCancel (Enter: kIdOk without writing).
    int DoModal();

    CListCtrlEx& LeftList() { return *left_; }
    CListCtrlEx& RightList() { return *right_; }
    const ForeignWatchListRules& Rules() const { return rules_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // One list of texts: the left (the market's futures) or the right (the chosen entries).
    class Rows final : public CListCtrlEx::CallbackHandler, public ListDisplayInfoSource {
    public:
        Rows(ContractForeignListDefineFrm& frm, bool left) : frm_(frm), left_(left) {}
        void OnGetDispInfo(int row, int col, std::wstring& text) override;
        int GetCellTextFormat(int, int, ItemData, int) override;
        void OnCellActivated(int row, int, ItemData, const std::wstring&) override;

    private:
        ContractForeignListDefineFrm& frm_;
        bool left_;
    };

    static std::vector<int> SelectedRows(const CListCtrlEx& list);
    void Refresh();
    void ShowRows();
    void OnAdd();
    void OnRemove();

    ForeignWatchListRules rules_;
    Rows leftRows_{*this, true};
    Rows rightRows_{*this, false};
    CListCtrlEx* left_ = nullptr;
    CListCtrlEx* right_ = nullptr;
    QComboBox* market_ = nullptr;
    QCheckBox* showAll_ = nullptr;
    QLineEdit* filter_ = nullptr;
};

}  // namespace dorvane::vexa::frontend
