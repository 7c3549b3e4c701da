/*
 * Shows the account picker and forwards its input to the rules object, which holds the rows, the
 * sort direction and the choice. The list is given a row count but no texts; it asks for texts,
 * colours and alignment through the callbacks. OK, Cancel and a double-click end the modal loop
 * through done(), after which the choice is read from the rules.
 */
#include "gui/services/dialogs/AccountSearchFrm.h"

#include <QPushButton>

#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/services/dialogs/InfoTexts.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;
using info_kit::Du;

namespace {
constexpr int kAccountListStyleKind = 7;
}

AccountSearchFrm::AccountSearchFrm(const UIMetrics& metrics, PickerSource& source, QWidget* parent)
    : QDialog(parent), rules_(source) {
    setFont(info_kit::DialogFont());
    setWindowTitle(Text(info_text::kFindAccount));
    setFixedSize(Du(0, 0, 425, 320).size());

    list_ =
        Named(new CListCtrlEx(MakeListStyle(metrics, kAccountListStyleKind), this, this), kList);
    list_->setGeometry(Du(0, 0, 374, 318));
    const Rect rect{0, 0, list_->width(), list_->height()};
    int col = 0;
    for (const AccountColumn& column : AccountColumns()) {
        list_->InsertColumn(col++, LoadLocalizedString(column.captionId), column.format,
                            metrics.GetColumnWidthByKind(rect, column.widthKind));
    }
    list_->SetOwnerData(this);
    list_->SetRowCount(rules_.rowCount());

    auto* ok = Named(new QPushButton(Text(info_text::kOk), this), kOkButton);
    ok->setGeometry(Du(378, 4, 43, 14));
    auto* cancel = Named(new QPushButton(Text(info_text::kCancel), this), kCancelButton);
    cancel->setGeometry(Du(378, 23, 44, 14));
    // Push buttons in a Qt dialog are auto-default, and Enter would otherwise press one of them.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    SetTopmost(*this, true);
}

AccountSearchFrm::~AccountSearchFrm() {
    // The list is a child widget, which Qt deletes in the base destructor, after this class's own
    // part is gone. Detaching the source here keeps the list from asking a destroyed object for
    // texts.
    list_->SetOwnerData(nullptr);
}

int AccountSearchFrm::DoModal() {
    return RunModal(*this) == kIdOk ? kIdOk : kIdCancel;
}

void AccountSearchFrm::OnBnClickedOk() {
    // Without a chosen row okResult() gives kIdCancel, so OK then reads as a cancel.
    done(rules_.okResult());
}

void AccountSearchFrm::OnBnClickedCancel() {
    rules_.cancel();
    done(kIdCancel);
}

ColorRef AccountSearchFrm::GetRowBkColor(int, ItemData) {
    return kAccountRowColor;
}

ColorRef AccountSearchFrm::GetSelectedRowBkColor(int, ItemData) {
    return kAccountSelectedRowColor;
}

ColorRef AccountSearchFrm::GetCellBkColor(int, int col, ItemData) {
    return rules_.cellColor(col);
}

int AccountSearchFrm::GetCellTextFormat(int, int col, ItemData, int offered) {
    if (col < 0 || col >= kAccountColumnCount) return offered;
    const int alignment = AccountColumns()[static_cast<std::size_t>(col)].format == kColumnCentre
                              ? text_format::kCenter
                              : text_format::kLeft;
    // The offered centre and right bits are cleared before the column's own alignment goes in; the
    // remaining bits are kept.
    return (offered & ~(text_format::kCenter | text_format::kRight)) | alignment;
}

void AccountSearchFrm::OnCellSelected(int row, int, ItemData, const std::wstring&) {
    rules_.selectRow(row);
}

void AccountSearchFrm::OnCellActivated(int row, int, ItemData, const std::wstring&) {
    // A double-click outside the rows must not end the dialog with OK. The row is chosen before
    // done(), so GetSelectedAccount() has it once DoModal() returns.
    if (row < 0 || row >= rules_.rowCount()) return;
    rules_.selectRow(row);
    done(kIdOk);
}

void AccountSearchFrm::OnHeaderClicked(int col) {
    rules_.headerClicked(col);
    // Sorting keeps the row count, so a repaint is enough to fetch the texts in their new order.
    list_->viewport()->update();
}

void AccountSearchFrm::OnGetDispInfo(int row, int col, std::wstring& text) {
    text = rules_.cellText(row, col);
}

}  // namespace dorvane::vexa::frontend
