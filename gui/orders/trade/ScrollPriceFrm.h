#pragma once
#include <QWidget>
#include <array>

#include "gui/common/EventBridge.h"
#include "gui/controls/UIMetrics.h"
#include "gui/orders/trade/PriceScrollerRules.h"

class QLabel;

// The price scroller: a small borderless popup of the quick-trade window with five price cells
// between an up and a down arrow. The cell under the pointer is highlighted; a click on a
// price sends WM_VEXA_SCROLL_PRICE_PICKED (side, price text) to the window to notify.
namespace dorvane::vexa::frontend {

inline constexpr int kScrollerUpArrow = 1677;
inline constexpr int kScrollerDownArrow = 1678;
inline constexpr int kScrollerFirstCell = 1679;  // 1679 .. 1683, top to bottom
inline constexpr ColorRef kScrollerBackground = 0xA0A0A0;
inline constexpr ColorRef kScrollerHotColour = 0xFEDFA0;

class ScrollPriceFrm : public QWidget {
public:
    ScrollPriceFrm(EventBridge& bridge, QWidget* parent);

    void SetNotifyWindow(WindowHandle window) { notify_ = window; }
    // Places the scroller (screen coordinates) and fills it; the caller shows it.
    void Setup(int x, int y, int width, int height, double bid, double ask,
               std::optional<double> step, bool bidSide);
    const PriceScrollerRules& Rules() const { return rules_; }
    QLabel* Cell(int index) const { return cells_[index]; }
    // The arrows as a click on them (tests, keys).
    void OnUpArrow();
    void OnDownArrow();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int CellAt(const QPoint& point) const;
    void FillCells();

    EventBridge& bridge_;
    WindowHandle notify_ = kNoWindow;
    PriceScrollerRules rules_;
    QLabel* up_ = nullptr;
    QLabel* down_ = nullptr;
    std::array<QLabel*, kScrollerCells> cells_{};
};

}  // namespace dorvane::vexa::frontend
