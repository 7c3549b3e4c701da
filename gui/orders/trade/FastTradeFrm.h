#pragma once
#include <string>

#include "gui/orders/trade/FastTradeRules.h"
#include "gui/orders/trade/TradeFormWindow.h"

// The fast-trade window: one contract, a buy button at the best ask plus a markup and a sell
// button at the best bid less the markup, also on F3 and F4 while "Hotkey" is ticked. Up to
// four exist; each closes after a sent order unless "Keep Window After Input Order" is ticked.
namespace dorvane::vexa::frontend {

class CButtonEx;

inline constexpr int kFastContractEdit = 1625, kFastContractSearch = 1629, kFastAccountCombo = 1674,
                     kFastAccountSearch = 1630, kFastQuantityEdit = 1627, kFastQuantitySpin = 1636,
                     kFastTPlusOne = 1617, kFastKeepWindow = 1633, kFastHotkey = 1634,
                     kFastOnTop = 1635, kFastMarkupEdit = 1628, kFastMarkupSpin = 1637,
                     kFastBuyButton = 1631, kFastSellButton = 1632;
inline constexpr ColorRef kFastTradeBackground = 0xF0CAA6;

class FastTradeFrm final : public TradeFormWindow<IFastTradeFrm> {
public:
    FastTradeFrm(ApplicationController& controller, AgentExecutor& executor,
                 OrderActionHelper* helper = nullptr);

    void CreateModeless();
    void RestoreLayout(const SavedWindowRecord& record) override;

    // Side 1 buys (button or F3), 0 sells (button or F4); the order service's result, or
    // 1 when nothing was sent for want of a price.
    int PlaceOrder(int side);
    void OnContractEdited();
    void OnMarkupStep(bool up);
    void RefreshButtons();
    void OnContractSearch();
    void OnAccountSearch();

    const FastTradeRules& Rules() const { return rules_; }
    CButtonEx* Button(int id) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // F3 and F4 of every field, before the field itself (a combo box drops its list on F4).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ResetPrices();
    // True when the key was F3 or F4 with the hot keys on, and the order went to be placed.
    bool HandleHotKey(const QKeyEvent& event);

    FastTradeRules rules_;
};

}  // namespace dorvane::vexa::frontend
