#pragma once
#include <QWidget>
#include <memory>
#include <string>

#include "gui/common/EventBridge.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/marketdata/PriceDepthRules.h"
#include "gui/marketdata/QuoteListDescriptors.h"
#include "gui/services/market/CellTable.h"
#include "gui/services/windowkit/PopupWindowBase.h"
#include "gui/services/windowkit/PopupWindows.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// The "5 Price Depth" window: the day summary and five levels of one contract under its own
// feed key. Closing hides it; the controller hands it out again, restores and records it.
namespace dorvane::vexa::frontend {

class CButtonEx;
class SearchDialogs;
class UIMetrics;

class PriceDepth5Frm : public QWidget, public PopupWindowBase<IPriceDepth5Frm> {
public:
    // Control ids.
    static constexpr int kIdLabel = 1282, kContractEdit = 1279, kSearch = 1283, kDisplay = 1284;
    static constexpr int kOnTop = 1285, kName = 1286, kQuote = 1287;
    static constexpr int kInfoList = 1280, kDepthList = 1281;

    // Keys PD1, PD2, ... in the order windows are built in the run.
    static int NextKeyNumber();

    // None is owned; all outlive the window. `search` may be null.
    PriceDepth5Frm(MarketDataAgent& agent, EventBridge& bridge, const UIMetrics& metrics,
                   SearchDialogs* search, int keyNumber = NextKeyNumber());
    ~PriceDepth5Frm() override;

    // Controls, columns and the price subscription; created hidden.
    void Initialize();
    void SetContract(const std::wstring& code);
    void OnDisplay();
    void OnSearch();
    void OnQuote();
    void OnStayOnTop();

    // IPriceDepth5Frm
    bool Reopen() override { return rules_->Reopen(); }
    bool NeedsPlacement() const override { return rules_->NeedsPlacement(); }
    bool IsClosed() const override { return rules_->IsClosed(); }
    void Shutdown() override { rules_->Shutdown(); }
    void GetLayout(SavedWindowRecord& record) const override;
    void RestoreLayout(const SavedWindowRecord& record) override;

    const PriceDepthRules& Rules() const { return *rules_; }
    CListCtrlEx& InfoList() { return *infoList_; }
    CListCtrlEx& DepthList() { return *depthList_; }
    QLineEdit& ContractEdit() { return *edit_; }
    QLabel& NameLabel() { return *name_; }
    QCheckBox& OnTopBox() { return *onTop_; }
    // The owner of both lists' cell events (list id first).
    void OnCellSelected(int listId, int row, int col, ItemData, const std::wstring& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;
    void ShowLook();

    MarketDataAgent& agent_;
    const UIMetrics& metrics_;
    SearchDialogs* search_;
    ContractInfoCtrlDesc<PriceDepth5Frm> infoDesc_;
    ContractDepthCtrlDesc<PriceDepth5Frm> depthDesc_;
    CListCtrlEx* infoList_ = nullptr;
    CListCtrlEx* depthList_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QLabel* name_ = nullptr;
    QCheckBox* onTop_ = nullptr;
    CButtonEx* quote_ = nullptr;
    std::unique_ptr<ListCellTable> infoTable_;
    std::unique_ptr<ListCellTable> depthTable_;
    std::unique_ptr<PriceDepthRules> rules_;
    bool miniIndexShown_ = false;
    bool pickerBusy_ = false;
};

}  // namespace dorvane::vexa::frontend
