#pragma once
#include <QWidget>
#include <memory>
#include <string>

#include "gui/common/EventBridge.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/marketdata/IntradayTickRules.h"
#include "gui/services/windowkit/PopupWindowBase.h"
#include "gui/services/windowkit/PopupWindows.h"

class QComboBox;

// The "All day record" window: the trades of one quote-board contract, newest first, recorded
// while it is open. Closing ends the recording; Enter and Escape only hide it.
namespace dorvane::vexa::frontend {

class UIMetrics;

class IntradayTickFrm : public QWidget,
                        public PopupWindowBase<IIntradayTickFrm>,
                        private ListCallbackHandler,
                        private ListDisplayInfoSource {
public:
    // Control ids.
    static constexpr int kContractCombo = 1561, kContractLabel = 1560, kReset = 1562;
    static constexpr int kTickList = 1559;

    // None is owned; all outlive the window. The store is allocated here (see the rules).
    IntradayTickFrm(MarketDataAgent& agent, EventBridge& bridge, const UIMetrics& metrics,
                    std::size_t capacity = kTickCapacity,
                    IntradayTickRules::Allocator allocate = {},
                    std::function<void(const std::wstring&)> log = {});
    ~IntradayTickFrm() override;

    // Controls and the offered codes; subscribed to prices only when some are offered.
    void Initialize();
    void OnContractChanged();
    void OnReset();

    // IIntradayTickFrm
    bool SelectContract(const std::wstring& code) override;

    const IntradayTickRules& Rules() const { return rules_; }
    CListCtrlEx& TickList() { return *list_; }
    QComboBox& ContractCombo() { return *combo_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;
    // ListCallbackHandler
    ColorRef GetRowBkColor(int row, ItemData) override { return rules_.RowBackColor(row); }
    int GetHeaderTextFormat(int col, int) override;
    int GetCellTextFormat(int, int col, ItemData, int) override;
    // ListDisplayInfoSource
    void OnGetDispInfo(int row, int col, std::wstring& text) override {
        text = rules_.CellText(row, col);
    }

    IntradayTickRules rules_;
    CListCtrlEx* list_ = nullptr;
    QComboBox* combo_ = nullptr;
};

}  // namespace dorvane::vexa::frontend
