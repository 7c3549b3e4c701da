#pragma once
#include <memory>
#include <string>

#include "gui/controls/DataGrid.h"
#include "gui/orders/trade/AccumTradeRules.h"
#include "gui/orders/trade/TradeFormWindow.h"

// The accumulate-trade window: five bid and five ask levels of one contract with their
// accumulated quantities; a double-click on a level's quantity sends, in one order, the whole
// book up to that level (a buy on the ask ladder, a sell on the bid ladder). Up to four exist,
// made only from a saved layout.
namespace dorvane::vexa::frontend {

inline constexpr int kAccumContractEdit = 1648, kAccumContractSearch = 1643,
                     kAccumAccountCombo = 1673, kAccumAccountSearch = 1644, kAccumTPlusOne = 1645,
                     kAccumContractName = 1639, kAccumBuyLabel = 1640, kAccumSellLabel = 1641,
                     kAccumBidLadder = 1618, kAccumAskLadder = 1097, kAccumPadlock = 1647,
                     kAccumDisableTrading = 1246, kAccumOnTop = 1247;
inline constexpr ColorRef kAccumOddRowColour = 0xB3E4FF;

class AccumTradeFrm final : public TradeFormWindow<IAccumTradeFrm> {
public:
    AccumTradeFrm(ApplicationController& controller, AgentExecutor& executor,
                  OrderActionHelper* helper = nullptr);
    ~AccumTradeFrm() override;

    void CreateModeless();
    void RestoreLayout(const SavedWindowRecord& record) override;

    // A double-click on a cell of a ladder.
    void OnLevelActivated(bool bidLadder, int row, int column);
    void OnContractEntered();
    void OnContractSearch();

    CDataGrid* Ladder(bool bid) const { return bid ? bidLadder_ : askLadder_; }

private:
    class LadderCallback final : public CDataGrid::DataControlCallBack {
    public:
        LadderCallback(AccumTradeFrm& owner, bool bid) : owner_(owner), bid_(bid) {}
        ColorRef GetRowBkColor(int row, ItemData) override;
        ColorRef GetCellBkColor(int row, int col, ItemData) override;
        int GetCellTextFormat(int row, int col, ItemData, int offered) override;
        void OnCellActivated(int row, int col, ItemData, const std::wstring&) override;

    private:
        AccumTradeFrm& owner_;
        bool bid_;
    };

    void ShowLadder(bool bid, const AccumLadder& ladder);
    void ResetPrices();
    void ShowContractName();

    LadderCallback bidCallback_{*this, true};
    LadderCallback askCallback_{*this, false};
    CDataGrid* bidLadder_ = nullptr;
    CDataGrid* askLadder_ = nullptr;
    AccumLadder bids_{}, asks_{};
};

}  // namespace dorvane::vexa::frontend
