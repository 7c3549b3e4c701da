#pragma once
#include <QTimer>
#include <memory>
#include <string>

#include "gui/controls/ListCallbackHandler.h"
#include "gui/orders/trade/QuickTradeLadder.h"
#include "gui/orders/trade/TradeFormWindow.h"

// The quick-trade window: a 51-row price ladder of one contract on which one click buys,
// sells or cancels at a row's price, the price scroller over the two best cells, and the
// account's net position and equity. One exists; it is topmost only while "On Top" is ticked
// and never closes by Enter or Escape.
namespace dorvane::vexa::frontend {

class CListCtrlEx;
class ScrollPriceFrm;

inline constexpr int kQuickContractEdit = 1661, kQuickContractSearch = 1664,
                     kQuickAccountCombo = 1675, kQuickAccountSearch = 1665,
                     kQuickQuantityEdit = 1663, kQuickQuantitySpin = 1671, kQuickTPlusOne = 1667,
                     kQuickOnTop = 1247, kQuickLadder = 1669, kQuickRecentre = 1668,
                     kQuickPadlock = 1672, kQuickDisableTrading = 1246, kQuickOutstanding = 1670,
                     kQuickNetValue = 1657, kQuickEquityValue = 1656, kQuickFiguresOutOfDate = 1658;

class QuickTradeFrm final : public TradeFormWindow<IQuickTradeFrm>, private ListCallbackHandler {
public:
    QuickTradeFrm(ApplicationController& controller, AgentExecutor& executor,
                  OrderActionHelper* helper = nullptr);
    ~QuickTradeFrm() override;

    // Builds the window (hidden), subscribed, with the main panel's contract when it has one.
    void CreateModeless();

    void GetLayout(SavedWindowRecord& record) const override;
    void RestoreLayout(const SavedWindowRecord& record) override;
    LResult OnEventMessage(unsigned message, WParam wParam, LParam lParam) override;

    // Handlers, public for the tests' sake.
    void OnTimer();
    void OnRecentre();
    void OnContractEntered();
    void OnContractSearch();
    void OnAccountSearch();
    void OnAccountSelected();
    void RefreshOrders();
    void PlaceAtPrice(int side, const std::wstring& price);
    void CancelOrdersAtPrice(const std::wstring& price);

    const std::wstring& Account() const { return account_; }
    const LadderAccountFigures& Figures() const { return figures_; }
    const QuickTradeLadder& Ladder() const { return ladder_; }
    CListCtrlEx* List() const { return list_; }
    ScrollPriceFrm* Scroller() const { return scroller_.get(); }

protected:
    void OnClosing() override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // ListCallbackHandler.
    ColorRef GetCellBkColor(int row, int col, ItemData) override;
    void OnCellSelected(int row, int col, ItemData, const std::wstring& text) override;
    bool DrawRow(QPainter* painter, int row, const Rect& rowRect, const QFont& font) override;
    void OnMouseOverCell(int x, int y, int row, int col, ItemData, const Rect& cell) override;

    void OnContractPrice(const PriceDetailView& price);
    void ResetLadder();
    // After every change of the contract: its price step, and Net for it.
    void TakeContractStep();
    // The account the window works for changed (empty: none).
    void TakeAccount(const qmx::ZqSharedPtrT<api::IAccount>& chosen);
    // The account's positions and balances asked for (tag 403), with an account and a contract.
    void AskForFigures();
    void ShowFigures();
    // The account typed in the box, when the agent knows it and the ladder follows another,
    // becomes the ladder's as Enter makes it.
    void FollowTypedAccount();

    QuickTradeLadder ladder_;
    std::wstring account_;
    bool accountLocal_ = true;
    LadderAccountFigures figures_;
    CListCtrlEx* list_ = nullptr;
    std::unique_ptr<ScrollPriceFrm> scroller_;
    QTimer timer_;
    bool shown_ = false;
};

}  // namespace dorvane::vexa::frontend
