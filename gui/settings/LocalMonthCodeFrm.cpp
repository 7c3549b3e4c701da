/*
 * Shows a read-only looking table of month codes: one row per month, with its call, put and
 * futures letters in three columns. CreateFrame() sizes the window from the grid style and fills
 * the grid once; after that the dialog is only shown and hidden.
 */
#include "gui/settings/LocalMonthCodeFrm.h"

#include <QKeyEvent>

#include "gui/common/WindowKit.h"
#include "gui/controls/ControlStyles.h"
#include "gui/settings/MonthCodeTable.h"

namespace dorvane::vexa::frontend {

using namespace window_kit;

namespace {
constexpr int kGridKind = 4;
constexpr int kCtlGrid = 1473;
}  // namespace

LocalMonthCodeFrm::LocalMonthCodeFrm(SettingsContext&, EventBridge&, const UIMetrics& metrics,
                                     QWidget* parent)
    : QDialog(parent, window_kit::kOwnWindowFlags), metrics_(metrics) {}

LocalMonthCodeFrm::~LocalMonthCodeFrm() = default;

int LocalMonthCodeFrm::GetCellTextFormat(int, int, ItemData, int) {
    return kMonthCodeCellFormat;
}

// An existing grid_ marks the window as built, so repeated calls return at once.
void LocalMonthCodeFrm::CreateFrame(QWidget* parent) {
    if (grid_) return;
    if (parent) setParent(parent, windowFlags() | Qt::Dialog);
    setWindowTitle(Text(kTextMonthCodeTitle));
    const GridStyle style = MakeGridStyle(metrics_, kGridKind);
    const int width = style.rowHeaderWidth + 3 * kMonthCodeColumnWidth + 8;
    // With a header of 20 and rows of 18 this gives 20 + 216 + 8 = 244; the window is 2 larger,
    // leaving a one-pixel margin around the grid.
    const int height = style.headerHeight + 12 * style.rowHeight + 8;
    resize(width + 2, height + 2);
    grid_ = Named(new CDataGrid(style, this, this), kCtlGrid);
    grid_->setGeometry(1, 1, width, height);
    const std::wstring corner = LoadLocalizedString(kTextMonthCaption);
    grid_->CreateChildren(corner.c_str());
    for (int col = 0; col < 3; ++col)
        grid_->InsertColumn(col, LoadLocalizedString(kMonthCodeColumnTextIds[std::size_t(col)]),
                            kColumnCentre, kMonthCodeColumnWidth);
    int row = 0;
    for (const MonthCodeRow& month : MonthCodeRows()) {
        grid_->InsertRowCaption(row, LoadLocalizedString(month.monthTextId));
        // InsertRow() supplies column 0, so only columns 1 and 2 are set afterwards.
        grid_->InsertRow(row, std::wstring(1, month.call));
        grid_->SetCellText(row, 1, std::wstring(1, month.put));
        grid_->SetCellText(row, 2, std::wstring(1, month.futures));
        ++row;
    }
}

// Enter just hides the dialog; other keys, Escape included, keep QDialog's handling.
void LocalMonthCodeFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace dorvane::vexa::frontend
