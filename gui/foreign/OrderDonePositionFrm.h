#pragma once
#include <QWidget>
#include <memory>

#include "gui/common/EventBridge.h"
#include "gui/common/MessageRouter.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/foreign/ForeignPositionRules.h"
#include "gui/services/windowkit/PopupWindowBase.h"
#include "gui/services/windowkit/PopupWindows.h"

// The "Spread contract detail" window: the legs of one done order from the roll-trade
// answers. Several may be open, one per order; each takes only its own order's answer.
namespace dorvane::vexa::frontend {

class UIMetrics;

class OrderDonePositionFrm : public QWidget,
                             public PopupWindowBase<IOrderDonePositionFrm>,
                             private ListCallbackHandler,
                             private ListDisplayInfoSource {
public:
    OrderDonePositionFrm(ForeignMarketSource& source, EventBridge& bridge,
                         const UIMetrics& metrics);
    ~OrderDonePositionFrm() override;

    // Title, columns and the subscription to roll-trade answers; created hidden.
    void CreateModeless();
    void StartQuery(const qmx::ZqSharedPtrT<api::IOrderDetail>& order) override;
    // The same with the order number (tests).
    void StartQueryFor(const std::wstring& orderNo);

    const DonePositionRules& Rules() const { return rules_; }
    CListCtrlEx& List() { return *list_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;
    ColorRef GetRowBkColor(int row, ItemData) override { return rules_.RowColour(row); }
    int GetCellTextFormat(int, int col, ItemData, int) override {
        return DonePositionRules::CellFormat(col);
    }
    void OnGetDispInfo(int row, int col, std::wstring& text) override {
        text = rules_.CellText(row, col);
    }

    ForeignMarketSource& source_;
    DonePositionRules rules_;
    CListCtrlEx* list_ = nullptr;
};

}  // namespace dorvane::vexa::frontend
