/*
 * Draws the price scroller and turns pointer events into calls on PriceScrollerRules, which holds
 * the prices, the side and the highlighted cell. The labels only display: the widget takes every
 * move and click itself and finds the cell by position. When the rules report a change, FillCells
 * copies their whole state back to the labels. A picked price goes to the notify window as a
 * message, and the popup does not close itself.
 */
#include "gui/orders/trade/ScrollPriceFrm.h"

#include <QLabel>
#include <QMouseEvent>

#include "gui/common/MessageRouter.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/QtDrawing.h"
#include "gui/orders/trade/TradeRules.h"
#include "gui/services/windowkit/InfoDialogKit.h"

namespace dorvane::vexa::frontend {

namespace {

// The background colour shows only on labels that fill their own background, which MakeCell
// switches on.
void Paint(QLabel& label, ColorRef colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, ToQColor(colour));
    palette.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(palette);
}

QLabel* MakeCell(QWidget& parent, int id, const QRect& rect, const QString& text) {
    auto* label = window_kit::Named(new QLabel(text, &parent), id);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    label->setGeometry(rect);
    // The pointer's moves and clicks reach the scroller, which finds the cell itself.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

// The window flags and WA_ShowWithoutActivating together keep the keyboard focus in the window the
// user is working in while the popup is shown and clicked.
ScrollPriceFrm::ScrollPriceFrm(EventBridge& bridge, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      bridge_(bridge) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without tracking, Qt sends moves only while a button is held, and the highlight would not
    // follow the pointer.
    setMouseTracking(true);
    setFont(info_kit::DialogFont());
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(kScrollerBackground));
    setPalette(palette);
    resize(info_kit::Du(0, 0, 47, 80).size());
    up_ = MakeCell(*this, kScrollerUpArrow, info_kit::Du(0, 0, 47, 11), QStringLiteral("↑"));
    // Cells are 11 high and 12 apart, which leaves a gap of 1. The last one (i = 4) starts at 59
    // and ends at 70, just above the down arrow at 71.
    for (int i = 0; i < kScrollerCells; ++i)
        cells_[i] = MakeCell(*this, kScrollerFirstCell + i, info_kit::Du(1, 11 + 12 * i, 45, 11),
                             QString());
    down_ = MakeCell(*this, kScrollerDownArrow, info_kit::Du(0, 71, 47, 9), QStringLiteral("↓"));
    Paint(*up_, kScrollerBackground);
    Paint(*down_, kScrollerBackground);
    FillCells();
}

void ScrollPriceFrm::Setup(int x, int y, int width, int height, double bid, double ask,
                           std::optional<double> step, bool bidSide) {
    setGeometry(x, y, width, height);
    // The rules must have the new prices and side before FillCells reads them.
    rules_.Setup(bid, ask, step, bidSide);
    FillCells();
}

// Rewrites all cells from the rules. The highlighted cell gets the hot colour, the others the
// colour the ladder uses for the same side.
void ScrollPriceFrm::FillCells() {
    const auto texts = rules_.Cells();
    const ColorRef side = rules_.BidSide() ? kBuySideCellColour : kSellSideCellColour;
    for (int i = 0; i < kScrollerCells; ++i) {
        cells_[i]->setText(window_kit::Q(texts[i]));
        Paint(*cells_[i], i == rules_.HotCell() ? kScrollerHotColour : side);
    }
}

void ScrollPriceFrm::OnUpArrow() {
    if (rules_.Up()) FillCells();
}

void ScrollPriceFrm::OnDownArrow() {
    if (rules_.Down()) FillCells();
}

// Gives -1 for the arrows, the gaps and the margin. Callers hand that value on to the rules, where
// it stands for no cell.
int ScrollPriceFrm::CellAt(const QPoint& point) const {
    for (int i = 0; i < kScrollerCells; ++i)
        if (cells_[i]->geometry().contains(point)) return i;
    return -1;
}

void ScrollPriceFrm::mouseMoveEvent(QMouseEvent* event) {
    // Moves within the same cell come in large numbers, so the cells are repainted only when
    // SetHotCell reports a change.
    if (rules_.SetHotCell(CellAt(event->position().toPoint()))) FillCells();
    QWidget::mouseMoveEvent(event);
}

// The arrows are tested first, and only then the price cells. The message carries a bare pointer
// to the picked text, which belongs to pick and is gone after that branch, so the receiver must
// copy it while handling the message.
void ScrollPriceFrm::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (up_->geometry().contains(point)) {
        OnUpArrow();
    } else if (down_->geometry().contains(point)) {
        OnDownArrow();
    } else if (const auto pick = rules_.PickAt(CellAt(point))) {
        // The scroller stays open; the ladder decides when it goes.
        bridge_.windows().sendMessage(notify_, WM_VEXA_SCROLL_PRICE_PICKED,
                                      static_cast<WParam>(pick->side),
                                      reinterpret_cast<LParam>(pick->price.c_str()));
    }
    QWidget::mousePressEvent(event);
}

}  // namespace dorvane::vexa::frontend
