// The trade windows in the program, in-process over the real libraries: the application object
// with its windows (offscreen), libVEXAApi.so, vexa-gatewaysim with its order book and moving
// prices, and a private mosquitto, started as the demo starts them (scripts/vexa-peers.sh).
// The quick-trade ladder opened from the navigator follows the simulator's depth, places an
// order with a click and cancels it from its own-order cell; a fast-trade window buys and sells
// with a markup; the net position follows a fill and the equity is the account's. The windows
// come back at their places after a restart, with an accumulate window from the saved layout.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EndToEnd.h"
#include "QtTestApp.h"
#include "gui/common/ApiViews.h"
#include "gui/common/StartOptions.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/orders/trade/AccumTradeFrm.h"
#include "gui/orders/trade/FastTradeFrm.h"
#include "gui/orders/trade/QuickTradeFrm.h"
#include "gui/orders/trade/QuickTradeLadder.h"
#include "gui/services/dialogs/AccountSearchFrm.h"
#include "gui/services/dialogs/NavigatorFrm.h"
#include "gui/shell/MainFrame.h"
#include "gui/shell/MainView.h"
#include "gui/shell/VEXAApp.h"
#include "gui/shell/login/LoginFrm.h"

namespace dorvane::vexa::frontend {
namespace {

namespace fs = std::filesystem;
using namespace vexa_test;

constexpr int kPlaceOrderTag = 284;
constexpr int kCancelOrderTag = 153;

// What a local order request of DEMO01's account A12345 for HSIZ6 carries: side, then price.
std::string OrderFields(int side, long long price) {
    return "\"A12345\",\"HSIZ6\",12,2026,\"HKFE_F\"," + std::to_string(side) + "," +
           std::to_string(price);
}

double Number(const std::wstring& text) {
    return text.empty() ? 0 : std::stod(text);
}

class TradeWindowsEndToEnd : public PeersEndToEnd {
protected:
    // "Quick Open", then one of the navigator's buttons: the panel hides again.
    static void OpenFromNavigator(CVEXAView& view, int button) {
        view.findChild<QPushButton*>(QString::number(kCtlQuickOpen))->click();
        // No meta-object of its own: found by its C++ type.
        NavigatorFrm* navigator = nullptr;
        for (QWidget* w : view.findChildren<QWidget*>())
            if (auto* found = dynamic_cast<NavigatorFrm*>(w)) navigator = found;
        ASSERT_NE(navigator, nullptr);
        ASSERT_TRUE(navigator->isVisible());
        QTest::mouseClick(navigator->Button(button), Qt::LeftButton);
        EXPECT_FALSE(navigator->isVisible());
    }
};

// The five depth levels of each side sit on the rows next to the best ones, one tick apart,
// each with a quantity, and nothing beyond them.
::testing::AssertionResult LadderHoldsTheDepth(const QuickTradeLadder& ladder) {
    const double ask = Number(ladder.Cell(kBestAskRow, kColPrice));
    const double bid = Number(ladder.Cell(kBestBidRow, kColPrice));
    if (ask <= bid) return ::testing::AssertionFailure() << "ask " << ask << ", bid " << bid;
    for (int level = 0; level < 6; ++level) {
        const int askRow = kBestAskRow - level, bidRow = kBestBidRow + level;
        if (Number(ladder.Cell(askRow, kColPrice)) != ask + level ||
            Number(ladder.Cell(bidRow, kColPrice)) != bid - level)
            return ::testing::AssertionFailure() << "prices off at level " << level;
        const bool filled = level < 5;
        if (ladder.Cell(askRow, kColAsk).empty() == filled ||
            ladder.Cell(bidRow, kColBid).empty() == filled)
            return ::testing::AssertionFailure() << "depth quantity at level " << level;
        if (filled && (Number(ladder.Cell(askRow, kColAsk)) <= 0 ||
                       Number(ladder.Cell(bidRow, kColBid)) <= 0))
            return ::testing::AssertionFailure() << "no quantity at level " << level;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(TradeWindowsEndToEnd, LadderFollowsTheDepthPlacesAndCancelsFastTradeWithAMarkup) {
    CVEXAApp app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    CVEXAView& view = *app.mainView();
    ApplicationController& controller = app.controller();
    controller.getUserSettings().setPromptPlaceOrder(false);
    controller.getUserSettings().setWithdrawConfirmWhenQuickTrade(true);
    ScriptedRunner runner;

    // The main panel's contract is the one the ladder opens with.
    view.OnEventMessage(WM_VEXA_MAIN_SELECT_CONTRACT, reinterpret_cast<WParam>(L"HSIZ6"), 0);
    ASSERT_NO_FATAL_FAILURE(OpenFromNavigator(view, kNavigatorQuickTrade));
    auto* quick = dynamic_cast<QuickTradeFrm*>(controller.popups().quickTrade().get());
    ASSERT_NE(quick, nullptr);
    EXPECT_TRUE(quick->isVisible());
    EXPECT_EQ(quick->Edit(kQuickContractEdit)->text(), QStringLiteral("HSIZ6"));
    const QuickTradeLadder& ladder = quick->Ladder();
    CListCtrlEx& list = *quick->List();

    // The ladder fills from the feed, then moves with it, its depth one tick apart each time.
    ASSERT_TRUE(
        vexa_test::ProcessEventsUntil([&] { return bool(LadderHoldsTheDepth(ladder)); }, 20000))
        << LadderHoldsTheDepth(ladder).message();
    const std::wstring firstAsk = ladder.Cell(kBestAskRow, kColPrice);
    const std::wstring firstBid = ladder.Cell(kBestBidRow, kColPrice);
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] {
            return ladder.Cell(kBestAskRow, kColPrice) != firstAsk ||
                   ladder.Cell(kBestBidRow, kColPrice) != firstBid;
        },
        20000));
    EXPECT_TRUE(LadderHoldsTheDepth(ladder));
    // The list shows what the ladder holds.
    EXPECT_EQ(list.GetItemText(kBestAskRow, kColPrice), ladder.Cell(kBestAskRow, kColPrice));
    EXPECT_FALSE(ladder.CentreText().empty());

    // The account through its "S" picker: A12345, whose tag-403 assets bring its net position.
    const auto pickAccount = [&] {
        runner.script = [](QDialog& dialog) {
            auto* picker = dynamic_cast<AccountSearchFrm*>(&dialog);
            ASSERT_NE(picker, nullptr);
            CListCtrlEx& accounts = picker->List();
            const int row = RowOf(accounts, 0, L"A12345");
            ASSERT_GE(row, 0);
            QTest::mouseDClick(accounts.viewport(), Qt::LeftButton, {},
                               CellCentre(accounts, row, 1));
        };
        quick->findChild<QPushButton*>(QString::number(kQuickAccountSearch))->click();
        runner.script = nullptr;
    };
    const auto net = [&] { return quick->Label(kQuickNetValue)->text().toInt(); };
    pickAccount();
    ASSERT_EQ(quick->Account(), L"A12345");
    // The simulator's book starts empty: no position, the value keeps its "0".
    EXPECT_EQ(net(), 0);
    // Equity from the balance's "BASE_HKD" line: the simulator's HKD cash 1,000,000, cheques
    // 20,000 and cash transferred in 5,000, plus its USD 10,000 at 7.78, with no P/L yet.
    const auto equity = [&] { return quick->Label(kQuickEquityValue)->text(); };
    EXPECT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return equity() == QStringLiteral("1,102,800.0000"); }, 20000))
        << equity().toStdString();

    // A click on the "Bid" cell ten ticks under the best bid: a resting buy of one lot there,
    // shown in the row's own-order cell once the reply is in.
    const std::size_t placed = SimRequests(dir_, kPlaceOrderTag).size();
    const int buyRow = kBestBidRow + 10;
    const std::wstring buyPrice = ladder.Cell(buyRow, kColPrice);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, buyRow, kColBid));
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return SimRequests(dir_, kPlaceOrderTag).size() > placed; }, 20000));
    EXPECT_NE(SimRequests(dir_, kPlaceOrderTag)
                  .back()
                  .find(OrderFields(1, std::llround(Number(buyPrice)))),
              std::string::npos)
        << SimRequests(dir_, kPlaceOrderTag).back();
    const auto ownCell = [&] {
        const int row = RowOf(list, kColPrice, buyPrice);
        return row < 0 ? std::wstring(L"?") : ladder.Cell(row, kColBuyOrders);
    };
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return ownCell() == L"1"; }, 20000))
        << "own orders at " << QString::fromStdWString(buyPrice).toStdString() << ": "
        << QString::fromStdWString(ownCell()).toStdString();
    ASSERT_EQ(ladder.WorkingOrders().size(), 1u);

    // "Buy Mkt" on that row cancels it, after one confirmation (the progress window's OK).
    int confirmations = 0;
    runner.script = [&confirmations](QDialog& dialog) {
        ++confirmations;
        dialog.findChild<QPushButton*>(QString::number(1215))->click();  // OK
    };
    const std::size_t cancels = SimRequests(dir_, kCancelOrderTag).size();
    const int row = RowOf(list, kColPrice, buyPrice);
    ASSERT_GE(row, 0);
    list.scrollTo(list.model()->index(row, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, row, kColBuyOrders));
    EXPECT_EQ(confirmations, 1);
    runner.script = nullptr;
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return SimRequests(dir_, kCancelOrderTag).size() > cancels; }, 20000));
    EXPECT_TRUE(vexa_test::ProcessEventsUntil([&] { return ownCell().empty(); }, 20000))
        << QString::fromStdWString(ownCell()).toStdString();
    EXPECT_TRUE(ladder.WorkingOrders().empty());

    // The "Bid" cell of an ask-side row three ticks over the best ask buys there, as the click
    // rule has it: the buy fills at once, and the fill makes the ladder ask for the account's
    // assets again: Net counts it without another pick of the account.
    const std::size_t fills = SimRequests(dir_, kPlaceOrderTag).size();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      CellCentre(list, kBestAskRow - 3, kColBid));
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return SimRequests(dir_, kPlaceOrderTag).size() > fills; }, 20000));
    EXPECT_TRUE(vexa_test::ProcessEventsUntil([&] { return net() == 1; }, 20000))
        << "net " << net();

    // Fast trade from the navigator: A12345, a markup of three ticks by its arrow; the buy
    // button pays the best ask plus three, F4 sells at the best bid less three.
    ASSERT_NO_FATAL_FAILURE(OpenFromNavigator(view, kNavigatorFastTrade));
    ASSERT_EQ(controller.popups().fastTradeWindows().size(), 1u);
    auto* fast = dynamic_cast<FastTradeFrm*>(controller.popups().fastTradeWindows().back().get());
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->Edit(kFastContractEdit)->text(), QStringLiteral("HSIZ6"));
    ASSERT_TRUE(TypeIntoComboBox(*fast->Parts().account, QStringLiteral("A12345")));
    fast->Box(kFastKeepWindow)->setChecked(true);
    fast->Box(kFastHotkey)->setChecked(true);
    for (int i = 0; i < 3; ++i) fast->OnMarkupStep(true);
    EXPECT_EQ(fast->Edit(kFastMarkupEdit)->text(), QStringLiteral("3"));
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return fast->Rules().BuyBase() && fast->Rules().SellBase(); }, 20000));

    std::size_t before = SimRequests(dir_, kPlaceOrderTag).size();
    const long long buyAt = std::llround(*fast->Rules().BuyBase()) + 3;
    QTest::mouseClick(fast->Button(kFastBuyButton), Qt::LeftButton);
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return SimRequests(dir_, kPlaceOrderTag).size() > before; }, 20000));
    EXPECT_NE(SimRequests(dir_, kPlaceOrderTag).back().find(OrderFields(1, buyAt)),
              std::string::npos)
        << SimRequests(dir_, kPlaceOrderTag).back() << " wanted " << buyAt;

    before = SimRequests(dir_, kPlaceOrderTag).size();
    fast->activateWindow();
    const long long sellAt = std::llround(*fast->Rules().SellBase()) - 3;
    QTest::keyClick(fast, Qt::Key_F4);
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return SimRequests(dir_, kPlaceOrderTag).size() > before; }, 20000));
    EXPECT_NE(SimRequests(dir_, kPlaceOrderTag).back().find(OrderFields(0, sellAt)),
              std::string::npos)
        << SimRequests(dir_, kPlaceOrderTag).back() << " wanted " << sellAt;
    EXPECT_TRUE(fast->isVisible());  // kept, as ticked

    EXPECT_TRUE(presenter_.shown.empty())
        << QString::fromStdWString(presenter_.shown.front()).toStdString();
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
}

// The trade windows of one session come back at their places in the next, and an accumulate
// window the saved layout records (nothing else opens one) comes up with its contract, follows
// the depth and sends the quantity accumulated up to the level double-clicked.
TEST_F(TradeWindowsEndToEnd, SavedWindowsComeBackAtTheirPlacesAndARestoredAccumWindowSends) {
    const QPoint quickAt(210, 140), fastAt(530, 170), accumAt(310, 260);
    const fs::path settings = dir_ / "data" / "VEXA" / "DEMO01" / "Setting.ini";
    // No windows from an earlier test's session.
    std::error_code ignored;
    fs::remove(settings, ignored);
    {
        CVEXAApp app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        CVEXAView& view = *app.mainView();
        PopupWindowManager& popups = app.controller().popups();
        view.OnEventMessage(WM_VEXA_MAIN_SELECT_CONTRACT, reinterpret_cast<WParam>(L"HSIZ6"), 0);
        ASSERT_NO_FATAL_FAILURE(OpenFromNavigator(view, kNavigatorQuickTrade));
        ASSERT_NO_FATAL_FAILURE(OpenFromNavigator(view, kNavigatorFastTrade));
        auto* quick = dynamic_cast<QuickTradeFrm*>(popups.quickTrade().get());
        ASSERT_NE(quick, nullptr);
        ASSERT_EQ(popups.fastTradeWindows().size(), 1u);
        auto* fast = dynamic_cast<FastTradeFrm*>(popups.fastTradeWindows().back().get());
        ASSERT_NE(fast, nullptr);
        quick->move(quickAt);
        fast->move(fastAt);
        QApplication::processEvents();
        EXPECT_TRUE(app.mainFrame()->close());
        app.ExitInstance();
    }
    std::string text;
    {
        std::ifstream in(settings);
        ASSERT_TRUE(in) << settings;
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto record = [](const char* key, QPoint at) {
        return std::string(key) + "=" + std::to_string(at.x()) + "," + std::to_string(at.y()) +
               ",HSIZ6";
    };
    EXPECT_NE(text.find(record("QuickTrade", quickAt)), std::string::npos) << text;
    EXPECT_NE(text.find(record("Fast_Trade_Form_01", fastAt)), std::string::npos) << text;
    // An accumulate window as an earlier session left it.
    const std::size_t section = text.find("[Windows]\n");
    ASSERT_NE(section, std::string::npos) << text;
    text.insert(section + 10, record("Accum_Trade_Form_01", accumAt) + "\n");
    std::ofstream(settings, std::ios::trunc) << text;

    CVEXAApp app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    ApplicationController& controller = app.controller();
    controller.getUserSettings().setPromptPlaceOrder(false);
    PopupWindowManager& popups = controller.popups();
    ScriptedRunner runner;

    auto* quick = dynamic_cast<QuickTradeFrm*>(popups.quickTrade().get());
    ASSERT_NE(quick, nullptr);
    EXPECT_TRUE(quick->isVisible());
    EXPECT_EQ(quick->pos(), quickAt);
    EXPECT_EQ(quick->Edit(kQuickContractEdit)->text(), QStringLiteral("HSIZ6"));
    ASSERT_EQ(popups.fastTradeWindows().size(), 1u);
    auto* fast = dynamic_cast<FastTradeFrm*>(popups.fastTradeWindows().back().get());
    ASSERT_NE(fast, nullptr);
    EXPECT_TRUE(fast->isVisible());
    EXPECT_EQ(fast->pos(), fastAt);
    EXPECT_EQ(fast->Edit(kFastContractEdit)->text(), QStringLiteral("HSIZ6"));
    ASSERT_EQ(popups.accumTradeWindows().size(), 1u);
    auto* accum = dynamic_cast<AccumTradeFrm*>(popups.accumTradeWindows().back().get());
    ASSERT_NE(accum, nullptr);
    EXPECT_TRUE(accum->isVisible());
    EXPECT_EQ(accum->pos(), accumAt);
    EXPECT_EQ(accum->Edit(kAccumContractEdit)->text(), QStringLiteral("HSIZ6"));
    EXPECT_TRUE(accum->windowTitle().startsWith(QStringLiteral("Accum Trade - ")))
        << accum->windowTitle().toStdString();

    // The ask ladder fills from the feed: five prices one tick apart upwards, each with a
    // quantity. A double-click on a level's quantity buys at its price the sum of the quantities
    // shown down to it: the third level's, or the second's when three levels hold more than 100
    // lots, above which the demo user's order would wait for the supervisor's approval instead
    // of resting (the simulator shows 1 to 50 lots a level, so two levels never do).
    CDataGrid& asks = *accum->Ladder(false);
    const auto filled = [&asks] {
        for (int row = 0; row < kAccumLevels; ++row)
            if (Number(asks.GetCellText(row, kAccumColQuantity)) <= 0 ||
                Number(asks.GetCellText(row, kAccumColPrice)) !=
                    Number(asks.GetCellText(0, kAccumColPrice)) + row)
                return false;
        return true;
    };
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(filled, 20000));
    ASSERT_TRUE(TypeIntoComboBox(*accum->Parts().account, QStringLiteral("A12345")));
    constexpr long long kMaxLots = 100;
    int level = 0;
    long long quantity = 0;
    for (int row = 0; row < 3; ++row) {
        const long long lots = std::llround(Number(asks.GetCellText(row, kAccumColQuantity)));
        if (row > 1 && quantity + lots > kMaxLots) break;
        quantity += lots;
        level = row;
    }
    ASSERT_GE(level, 1);
    ASSERT_GT(quantity, 0);
    ASSERT_LE(quantity, kMaxLots);
    const long long price = std::llround(Number(asks.GetCellText(level, kAccumColPrice)));
    const std::size_t before = SimRequests(dir_, kPlaceOrderTag).size();
    CListCtrlEx& cells = *asks.CellList();
    QTest::mouseDClick(cells.viewport(), Qt::LeftButton, {},
                       CellCentre(cells, level, kAccumColQuantity));
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return SimRequests(dir_, kPlaceOrderTag).size() > before; }, 20000))
        << "buy " << quantity << " at " << price << ", account \""
        << accum->Parts().account->currentText().toStdString() << "\", ladder now "
        << QString::fromStdWString(asks.GetCellText(level, kAccumColPrice)).toStdString() << " x "
        << QString::fromStdWString(asks.GetCellText(level, kAccumColQuantity)).toStdString() << "\n"
        << presenter_.Said();
    // The record's side, price and quantity (the price may carry a ".0").
    const std::string sent = SimRequests(dir_, kPlaceOrderTag).back();
    const std::string head = OrderFields(1, price);
    const std::size_t at = sent.find(head.substr(0, head.rfind(',') + 1));
    ASSERT_NE(at, std::string::npos) << sent;
    std::size_t used = 0;
    const std::string fields = sent.substr(at + head.rfind(',') + 1);
    EXPECT_EQ(std::stod(fields, &used), static_cast<double>(price)) << sent;
    EXPECT_EQ(std::stoll(fields.substr(used + 1)), quantity) << sent;

    // Its place is saved in turn for the start after this one.
    accum->move(accumAt + QPoint(20, 10));
    QApplication::processEvents();
    EXPECT_TRUE(presenter_.shown.empty())
        << QString::fromStdWString(presenter_.shown.front()).toStdString();
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
    std::ifstream in(settings);
    const std::string saved{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(saved.find(record("Accum_Trade_Form_01", accumAt + QPoint(20, 10))),
              std::string::npos)
        << saved;
    // The next test of this run starts without these windows.
    fs::remove(settings, ignored);
}

}  // namespace
}  // namespace dorvane::vexa::frontend
