// The trade windows and the navigator on the offscreen platform over the fake agent and the
// real order service: quotes delivered as the executor delivers them, cells clicked, keys
// pressed, layouts restored; screenshots under screenshots/trade.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "BoxDrill.h"
#include "Fakes.h"
#include "OrderTestSupport.h"
#include "QtTestApp.h"
#include "StubWindows.h"
#include "gui/common/ApiViews.h"
#include "gui/common/ProductCodes.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/orders/trade/AccumTradeFrm.h"
#include "gui/orders/trade/FastTradeFrm.h"
#include "gui/orders/trade/QuickTradeFrm.h"
#include "gui/orders/trade/ScrollPriceFrm.h"
#include "gui/orders/trade/TradeWindows.h"
#include "gui/services/dialogs/NavigatorFrm.h"
#include "tests/platform/TempDir.h"

namespace vexa_test {
namespace {

namespace wk = dorvane::vexa::frontend::window_kit;

void SaveShot(const QImage& image, const char* name) {
    QDir().mkpath(VEXA_SCREENSHOT_DIR);
    EXPECT_TRUE(image.save(QString(VEXA_SCREENSHOT_DIR) + "/" + name + ".png")) << name;
}

QPoint CellCentre(CListCtrlEx& list, int row, int col) {
    const Rect cell = list.GetCellRect(row, col);
    return QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
}

class FakeMainView final : public MainViewAnchor {
public:
    WindowRect button{100, 50, 200, 80};
    WindowRect GetWindowRect() const override { return {0, 0, 1190, 950}; }
    WindowRect GetControlRect(int) const override { return button; }
    QWidget* widget() override { return nullptr; }
};

class TradeWindows : public ::testing::Test {
protected:
    TradeWindows() {
        TestApp();
        controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(w.profile.Get()),
                             false);
        w.executor.setMainWindow(main.handle());
        w.local->priceStep = 1.0;
    }
    std::wstring DisplayName() const {
        return BuildContractDisplayName(
            ApiContractView(qmx::ZqSharedPtrT<api::IContract>(w.local.Get())));
    }

    // One quote of HSIZ4 delivered to the window as the executor delivers it.
    void Deliver(PopupWindow& window, FakePrice price) {
        auto shared = std::make_shared<FakePrice>(std::move(price));
        shared->code = L"HSIZ4";
        shared->version = ++version;
        FakeUpdate update;
        update.prices[L"HSIZ4"] = shared;
        w.router.sendMessage(window.GetSafeHwnd(), WM_VEXA_PRICE_UPDATE,
                             reinterpret_cast<WParam>(static_cast<const PriceUpdateView*>(&update)),
                             0);
    }
    // The fast-trade window on HSIZ4, shown, trading ACC1, with a quote of 100.2 / 100.25.
    void StartFastTrade(FastTradeFrm& fast) {
        fast.CreateModeless();
        fast.show();
        fast.Parts().account->setEditText(QStringLiteral("ACC1"));
        FakePrice price;
        price.ask = 100.25;
        price.bid = 100.2;
        Deliver(fast, price);
    }
    static FakePrice Quote(double bid, double ask) {
        FakePrice price;
        price.bid = bid;
        price.ask = ask;
        for (int i = 0; i < 5; ++i) {
            price.bidPrices[i] = bid - i;
            price.bidQuantities[i] = 10 + i;
            price.askPrices[i] = ask + i;
            price.askQuantities[i] = 20 + i;
        }
        price.last = bid;
        price.volume = 3;
        return price;
    }
    // A working order on HSIZ4, a sell (side 0) unless told.
    qmx::ZqSharedPtrT<FakeApiOrder> WorkingOrder(const std::wstring& number, double price, int qty,
                                                 const std::wstring& account = L"ACC1",
                                                 int side = 0) {
        auto order = MakeApi<FakeApiOrder>();
        order->contract = qmx::ZqSharedPtrT<api::IContract>(w.local.Get());
        order->orderNumber = number;
        order->contractCode = L"HSIZ4";
        order->account = account;
        order->side = side;
        order->price = price;
        order->quantity = qty;
        order->status = L"Q";
        return order;
    }

    // The answer to the window's position query `cookie` for `account`: `net` lots of HSIZ4.
    void SendPositions(QuickTradeFrm& quick, const std::wstring& account, int net, int cookie) {
        auto position = MakeApi<FakeApiPosition>();
        position->contractCode = L"HSIZ4";
        position->netQuantity = net;
        FakePositionResult positions;
        positions.account = account;
        positions.positions = {qmx::ZqSharedPtrT<api::IPosition>(position.Get())};
        positions.cookie = cookie;
        w.router.sendMessage(
            quick.GetSafeHwnd(), WM_VEXA_POSITION_UPDATE,
            reinterpret_cast<WParam>(static_cast<PositionQueryResult*>(&positions)), 0);
    }

    // The answer to the window's position query: (contract, net) lines of `account`.
    void SendPositionLines(QuickTradeFrm& quick, const std::wstring& account,
                           const std::vector<std::pair<std::wstring, int>>& lines) {
        std::vector<qmx::ZqSharedPtrT<FakeApiPosition>> held;
        FakePositionResult positions;
        positions.account = account;
        positions.cookie = 403;
        for (const auto& [code, net] : lines) {
            held.push_back(MakeApi<FakeApiPosition>());
            held.back()->contractCode = code;
            held.back()->netQuantity = net;
            positions.positions.emplace_back(held.back().Get());
        }
        w.router.sendMessage(
            quick.GetSafeHwnd(), WM_VEXA_POSITION_UPDATE,
            reinterpret_cast<WParam>(static_cast<PositionQueryResult*>(&positions)), 0);
    }
    // The ladder as the program restores it at start: on HSIZ4, with the only account.
    static void RestoreOnHsi(QuickTradeFrm& quick) {
        SavedWindowRecord record;
        record.valid = true;
        record.contract = L"HSIZ4";
        record.rect = {40, 60, 340, 560};
        quick.RestoreLayout(record);
    }
    // The simulator's balance answer for an account without fills: HKD cheques 20,000, cash
    // transferred in 5,000 and cash 1,000,000; USD cash 10,000; "BASE_HKD" their sum with the
    // USD at 7.78, so 1,102,800 of equity.
    void SendSimulatorBalances(QuickTradeFrm& quick, const std::wstring& account) {
        auto hkd = MakeApi<FakeApiBalance>();
        hkd->label = L"HKD";
        hkd->amounts = {20000, 5000, 1000000, 0};
        auto usd = MakeApi<FakeApiBalance>();
        usd->label = L"USD";
        usd->amounts = {0, 0, 10000, 0};
        auto base = MakeApi<FakeApiBalance>();
        base->label = L"BASE_HKD";
        base->amounts = {20000, 5000, 1077800, 0};
        FakeBalanceResult balances;
        balances.account = account;
        balances.cookie = 403;
        balances.balances = {qmx::ZqSharedPtrT<api::IBalance>(hkd.Get()),
                             qmx::ZqSharedPtrT<api::IBalance>(usd.Get()),
                             qmx::ZqSharedPtrT<api::IBalance>(base.Get())};
        w.router.sendMessage(quick.GetSafeHwnd(), WM_VEXA_BALANCE_UPDATE,
                             reinterpret_cast<WParam>(static_cast<BalanceQueryResult*>(&balances)),
                             0);
    }
    // An order update of HSIZ4 with `status` for `account` reaches the window.
    void SendOrderUpdate(QuickTradeFrm& quick, const std::wstring& number,
                         const std::wstring& account, const std::wstring& status) {
        auto order = WorkingOrder(number, 21100, 1, account, 1);
        order->status = status;
        order->local = true;
        w.router.sendMessage(quick.GetSafeHwnd(), WM_VEXA_ORDER_UPDATE,
                             reinterpret_cast<WParam>(static_cast<api::IOrderDetail*>(order.Get())),
                             0);
    }
    // Keys into the ladder's contract edit, then Enter.
    static void EnterContract(QuickTradeFrm& quick, const char* code) {
        QLineEdit& edit = *quick.Parts().contract;
        QTest::mouseClick(&edit, Qt::LeftButton);
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&edit, code);
        QTest::keyClick(&edit, Qt::Key_Return);
    }

    TempDir data;
    TempDir config;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", config.path().string()};
    OrderWorld w;
    ApplicationController controller;
    StubWindow main{w.router};
    std::uint64_t version = 1;
};

TEST_F(TradeWindows, QuickTradeLadderFollowsQuotesWithItsColoursAndFlashingCentre) {
    controller.setCurrentContract(L"HSIZ4");
    QuickTradeFrm quick(controller, w.executor, &w.Helper());
    quick.CreateModeless();
    // The flashing ticks only when the test says so, however slow the machine.
    auto* flash = quick.findChild<QTimer*>(QStringLiteral("flashTimer"));
    ASSERT_NE(flash, nullptr);
    flash->stop();
    quick.show();
    EXPECT_EQ(quick.windowTitle().toStdWString(), L"Quick Trade - " + DisplayName());
    Deliver(quick, Quote(21349, 21351));
    CListCtrlEx& list = *quick.List();
    EXPECT_EQ(list.GetItemText(24, kColPrice), L"21351");
    EXPECT_EQ(list.GetItemText(24, kColAsk), L"20");
    EXPECT_EQ(list.GetItemText(26, kColBid), L"10");
    EXPECT_EQ(list.GetItemText(50, kColPrice), L"21325");
    EXPECT_EQ(quick.Ladder().CentreText(), L"21349(3)");

    QImage shot = Grab(quick);
    const QPoint offset = list.viewport()->mapTo(&quick, QPoint(0, 0));
    auto pixel = [&](int row, int col) {
        const Rect cell = list.GetCellRect(row, col);
        return PixelOf(shot, offset.x() + cell.left + 3, offset.y() + cell.top + 3);
    };
    EXPECT_EQ(pixel(26, kColBid), 0xC0C2FCu);
    EXPECT_EQ(pixel(24, kColAsk), 0xBDFDFFu);
    EXPECT_EQ(pixel(26, kColPrice), 0xFFFFFFu);
    EXPECT_EQ(pixel(25, kColPrice), kCentreGreyColour);
    quick.OnTimer();  // 4: dark
    shot = Grab(quick);
    EXPECT_EQ(pixel(25, kColBid), kCentreDarkColour);
    quick.OnTimer();
    shot = Grab(quick);
    EXPECT_EQ(pixel(25, kColBid), kCentreGreyColour);
}

// The centre row holds no cell text, so clearing the cells leaves it alone: a contract change
// must repaint it itself, or the last trade of the old contract stays on screen until the new
// one trades (never, when the edit was emptied).
TEST_F(TradeWindows, QuickTradeContractChangeRepaintsTheCentreRowAtOnce) {
    controller.setCurrentContract(L"HSIZ4");
    QuickTradeFrm quick(controller, w.executor, &w.Helper());
    quick.CreateModeless();
    quick.show();
    Deliver(quick, Quote(21349, 21351));
    ASSERT_EQ(quick.Ladder().CentreText(), L"21349(3)");
    CListCtrlEx& list = *quick.List();
    QApplication::processEvents();

    struct PaintWatch final : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } watch;
    list.viewport()->installEventFilter(&watch);
    const Rect cell = list.GetCellRect(kCentreRow, kColPrice);
    const QRect centre(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
    ASSERT_TRUE(list.viewport()->rect().contains(centre.center()));

    quick.Edit(kQuickContractEdit)->clear();
    quick.OnContractEntered();
    EXPECT_TRUE(quick.Ladder().CentreText().empty());
    QApplication::processEvents();
    EXPECT_TRUE(watch.painted.contains(centre.center()));
    list.viewport()->removeEventFilter(&watch);
}

TEST_F(TradeWindows, QuickTradeClicksPlaceAndCancelAndTheScrollerPicksAPrice) {
    controller.setCurrentContract(L"HSIZ4");
    QuickTradeFrm quick(controller, w.executor, &w.Helper());
    quick.CreateModeless();
    quick.show();
    quick.Parts().account->setEditText(QStringLiteral("ACC1"));
    w.agent->orderList = MakeApi<FakeOrderDetailView>();
    w.agent->orderList->orders.emplace_back(WorkingOrder(L"77", 21105, 2).Get());
    quick.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&quick));
    quick.Parts().account->setFocus();
    QTest::keyClick(quick.Parts().account->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(quick.Account(), L"ACC1");
    Deliver(quick, Quote(21100, 21105));
    CListCtrlEx& list = *quick.List();
    EXPECT_EQ(list.GetItemText(24, kColSellOrders), L"2");

    // A click on the best bid's "Bid" cell buys there.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, 26, kColBid));
    ASSERT_EQ(w.SentCount(), 1);
    EXPECT_EQ(w.SentOrders().back()->side, std::optional<std::uint32_t>(1));
    EXPECT_EQ(w.SentOrders().back()->price, std::optional<double>(21100));

    // The pointer over the best bid's "Bid" cell opens the scroller above it, 21101 at the
    // bottom; a click on it buys at 21101.
    QTest::mouseMove(list.viewport(), CellCentre(list, 26, kColBid));
    ScrollPriceFrm& scroller = *quick.Scroller();
    ASSERT_TRUE(scroller.isVisible());
    EXPECT_EQ(scroller.Cell(4)->text(), "21101");
    EXPECT_EQ(scroller.Cell(0)->text(), "");
    const QPoint cellTop = list.viewport()->mapToGlobal(
        QPoint(list.GetCellRect(26, kColBid).left, list.GetCellRect(26, kColBid).top));
    EXPECT_EQ(scroller.geometry().bottomLeft() + QPoint(0, 1), cellTop);
    {
        const QPoint at = scroller.Cell(3)->geometry().center();
        QMouseEvent move(QEvent::MouseMove, at, scroller.mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&scroller, &move);
    }
    QImage ladder = Grab(quick);
    {
        QPainter painter(&ladder);
        painter.drawImage(scroller.geometry().topLeft() - quick.geometry().topLeft(),
                          Grab(scroller));
    }
    SaveShot(ladder, "quick_trade_with_scroller");
    EXPECT_EQ(PixelOf(Grab(scroller), scroller.Cell(3)->geometry().center().x(),
                      scroller.Cell(3)->geometry().top() + 1),
              kScrollerHotColour);
    QTest::mouseClick(&scroller, Qt::LeftButton, {}, scroller.Cell(4)->geometry().center());
    ASSERT_EQ(w.SentCount(), 2);
    EXPECT_EQ(w.SentOrders().back()->price, std::optional<double>(21101));
    // Another cell hides it.
    QTest::mouseMove(list.viewport(), CellCentre(list, 30, kColPrice));
    EXPECT_FALSE(scroller.isVisible());

    // "Sell Mkt" of the row cancels the working sell there.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, 24, kColSellOrders));
    EXPECT_EQ(w.agent->CountCalls(L"placeOrder"), 3);
    EXPECT_EQ(w.SentOrders().back()->action, 3);  // a cancel
    EXPECT_TRUE(quick.Ladder().WorkingOrders().empty());

    // Disable Trading: nothing leaves, the scroller still opens.
    quick.Box(kQuickDisableTrading)->click();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, 24, kColAsk));
    QTest::mouseMove(list.viewport(), CellCentre(list, 24, kColAsk));
    EXPECT_TRUE(scroller.isVisible());
    EXPECT_EQ(scroller.Cell(0)->text(), "21104");
    QTest::mouseClick(&scroller, Qt::LeftButton, {}, scroller.Cell(0)->geometry().center());
    EXPECT_EQ(w.agent->CountCalls(L"placeOrder"), 3);
}

// The order service's host with a real question: a modal box in its own event loop.
struct AskingHost final : TestHost {
    bool confirmOrder(const qmx::ZqSharedPtrT<api::ISingleOrder>& order,
                      const std::function<bool()>& duplicate) override {
        TestHost::confirmOrder(order, duplicate);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), QStringLiteral("Cancel?"),
                        QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }
};

// "Sell Mkt" cancels the orders at its price. While the first one's question is open an order
// update refills the ladder's working orders (more of them than before); answered Yes, the
// cancels go out for the orders at that price when clicked, each once, found by number.
TEST_F(TradeWindows, QuickTradeCancelOutlivesAnOrderUpdateDuringItsQuestion) {
    controller.setCurrentContract(L"HSIZ4");
    controller.getUserSettings().setWithdrawConfirmWhenQuickTrade(true);
    AskingHost asking;
    asking.profile = w.host.profile;
    OrderActionHelper helper(asking, w.executor, &w.notices);
    QuickTradeFrm quick(controller, w.executor, &helper);
    quick.CreateModeless();
    quick.show();
    quick.Parts().account->setEditText(QStringLiteral("ACC1"));
    w.agent->orderList = MakeApi<FakeOrderDetailView>();
    w.agent->orderList->orders.emplace_back(WorkingOrder(L"77", 21105, 2).Get());
    w.agent->orderList->orders.emplace_back(WorkingOrder(L"78", 21105, 1).Get());
    quick.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&quick));
    quick.Parts().account->setFocus();
    QTest::keyClick(quick.Parts().account->lineEdit(), Qt::Key_Return);
    Deliver(quick, Quote(21100, 21105));
    CListCtrlEx& list = *quick.List();
    ASSERT_EQ(list.GetItemText(24, kColSellOrders), L"3");

    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // A new list: a third order at the price and others elsewhere, each a new object.
        auto refilled = MakeApi<FakeOrderDetailView>();
        for (const auto& [number, price] : std::vector<std::pair<std::wstring, double>>{
                 {L"79", 21105}, {L"78", 21105}, {L"77", 21105}, {L"80", 21106}, {L"81", 21107}})
            refilled->orders.emplace_back(WorkingOrder(number, price, 1).Get());
        w.agent->orderList = refilled;
        const auto update = WorkingOrder(L"79", 21105, 1);
        w.router.sendMessage(
            quick.GetSafeHwnd(), WM_VEXA_ORDER_UPDATE,
            reinterpret_cast<WParam>(static_cast<api::IOrderDetail*>(update.Get())), 0);
        answered = true;
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, 24, kColSellOrders));
    ASSERT_TRUE(answered);
    EXPECT_EQ(asking.confirmations.size(), 1u);
    std::vector<std::wstring> cancelled;
    for (const auto& sent : w.SentOrders())
        if (sent->action == 3) cancelled.push_back(TextOrEmpty(sent->getOrderNumber()));
    EXPECT_EQ(cancelled, (std::vector<std::wstring>{L"77", L"78"}));
    std::vector<std::wstring> left;
    for (const auto& order : quick.Ladder().WorkingOrders())
        left.push_back(TextOrEmpty(order->getOrderNumber()));
    EXPECT_EQ(left, (std::vector<std::wstring>{L"79", L"80", L"81"}));
}

// The A/C box changed and left by Tab, not Enter, while the ladder follows another account: a
// click on a bid price buys for the box's account, and the ladder follows that account first, so
// its own-order columns and Net are those of the account the order went to.
TEST_F(TradeWindows, QuickTradeClickAfterTabFollowsTheAccountTheOrderGoesTo) {
    controller.setCurrentContract(L"HSIZ4");
    w.agent->AddAccount(L"ACC2");
    QuickTradeFrm quick(controller, w.executor, &w.Helper());
    quick.CreateModeless();
    quick.show();
    quick.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&quick));
    w.agent->orderList = MakeApi<FakeOrderDetailView>();
    w.agent->orderList->orders.emplace_back(WorkingOrder(L"70", 21105, 2, L"ACC2").Get());
    QComboBox& account = *quick.Parts().account;
    QTest::mouseClick(account.lineEdit(), Qt::LeftButton);
    QTest::keyClicks(account.lineEdit(), "ACC2");
    QTest::keyClick(account.lineEdit(), Qt::Key_Return);
    ASSERT_EQ(quick.Account(), L"ACC2");
    Deliver(quick, Quote(21100, 21105));
    CListCtrlEx& list = *quick.List();
    ASSERT_EQ(list.GetItemText(24, kColSellOrders), L"2");

    QTest::mouseClick(account.lineEdit(), Qt::LeftButton);
    QTest::keyClick(account.lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(account.lineEdit(), "ACC1");
    QTest::keyClick(account.lineEdit(), Qt::Key_Tab);
    ASSERT_FALSE(account.lineEdit()->hasFocus());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, 26, kColBid));
    ASSERT_EQ(w.SentCount(), 1);
    EXPECT_EQ(TextOrEmpty(w.SentOrders().back()->getAccount()), L"ACC1");
    EXPECT_EQ(quick.Account(), L"ACC1");
    EXPECT_EQ(list.GetItemText(24, kColSellOrders), L"");

    // The gateway's answer: the buy works at 21100 for ACC1, and its update reaches the window.
    const auto bought = WorkingOrder(L"71", 21100, 1, L"ACC1", 1);
    w.agent->orderList->orders.emplace_back(bought.Get());
    w.router.sendMessage(quick.GetSafeHwnd(), WM_VEXA_ORDER_UPDATE,
                         reinterpret_cast<WParam>(static_cast<api::IOrderDetail*>(bought.Get())),
                         0);
    EXPECT_EQ(list.GetItemText(26, kColBuyOrders), L"1");

    SendPositions(quick, L"ACC1", 1, 403);
    EXPECT_EQ(quick.Label(kQuickNetValue)->text(), "1");
}

// An account not found shows no one's figures: while "Can not find account number" is told, the
// ladder shows neither the last account's Net and Equity nor its own orders.
TEST_F(TradeWindows, QuickTradeUnknownAccountIsToldWithNoOnesFigures) {
    controller.setCurrentContract(L"HSIZ4");
    w.agent->AddAccount(L"ACC2");
    QuickTradeFrm quick(controller, w.executor, &w.Helper());
    quick.CreateModeless();
    quick.show();
    w.agent->orderList = MakeApi<FakeOrderDetailView>();
    w.agent->orderList->orders.emplace_back(WorkingOrder(L"70", 21105, 2, L"ACC2").Get());
    quick.Parts().account->setEditText(QStringLiteral("ACC2"));
    quick.OnAccountSelected();
    Deliver(quick, Quote(21100, 21105));
    SendPositions(quick, L"ACC2", 4, 403);
    CListCtrlEx& list = *quick.List();
    ASSERT_EQ(quick.Label(kQuickNetValue)->text(), "4");
    ASSERT_EQ(list.GetItemText(24, kColSellOrders), L"2");

    struct Watching : RecordingPresenter {
        std::function<void()> onShown;
        int messageBoxOk(const std::wstring& caption, const std::wstring& text) override {
            if (onShown) onShown();
            return RecordingPresenter::messageBoxOk(caption, text);
        }
    } watching;
    QString netWhileTold, ordersWhileTold;
    watching.onShown = [&] {
        netWhileTold = quick.Label(kQuickNetValue)->text();
        ordersWhileTold = QString::fromStdWString(list.GetItemText(24, kColSellOrders));
    };
    UserMessagePresenter* previous = SetUserMessagePresenter(&watching);
    quick.Parts().account->setEditText(QStringLiteral("ZZZ9"));
    quick.OnAccountSelected();
    SetUserMessagePresenter(previous);
    ASSERT_EQ(watching.shown, std::vector<std::wstring>{L"Can not find account number"});
    EXPECT_EQ(netWhileTold, "0");
    EXPECT_EQ(ordersWhileTold, "");
    EXPECT_EQ(quick.Label(kQuickNetValue)->text(), "0");
    EXPECT_EQ(quick.Label(kQuickEquityValue)->text(), "0");
    EXPECT_EQ(list.GetItemText(24, kColSellOrders), L"");
    EXPECT_TRUE(quick.Ladder().WorkingOrders().empty());
}

TEST_F(TradeWindows, QuickTradeNetAndEquityComeFromItsOwnQueryOnly) {
    controller.setCurrentContract(L"HSIZ4");
    QuickTradeFrm quick(controller, w.executor, &w.Helper());
    quick.CreateModeless();
    quick.Parts().account->setEditText(QStringLiteral("ACC1"));
    quick.OnAccountSelected();
    SendPositions(quick, L"ACC1", 4, 9);  // another query's answer
    EXPECT_EQ(quick.Label(kQuickNetValue)->text(), "0");
    SendPositions(quick, L"ACC1", 4, 403);
    EXPECT_EQ(quick.Label(kQuickNetValue)->text(), "4");
    // Its Equity is the BASE_HKD line, and says so: "Data,P/L" opens on the first currency.
    for (int id : {1655, kQuickEquityValue})
        EXPECT_EQ(quick.Label(id)->toolTip(),
                  "Equity of the BASE_HKD line: all the account's currencies together, in HKD");
}

// Net is the account's position in the ladder's contract: asked for when the account is applied
// by Enter and after each fill of that account, and read again when the contract changes (0 for
// a contract the account does not hold), never left from the contract shown before.
TEST_F(TradeWindows, QuickTradeNetFollowsTheAccountsPositionInItsContract) {
    controller.setCurrentContract(L"HSIZ4");
    w.agent->AddAccount(L"ACC2");  // two accounts: the box starts empty
    w.agent->AddContract(L"HHIZ4", true)->tradable = true;
    w.agent->AddContract(L"MHIZ4", true)->tradable = true;
    QuickTradeFrm quick(controller, w.executor, &w.Helper());
    quick.CreateModeless();
    quick.show();
    quick.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&quick));
    const std::wstring query = L"queryAssets ACC1 1110 403";
    EXPECT_EQ(w.agent->CountCalls(query), 0);

    QComboBox& account = *quick.Parts().account;
    QTest::mouseClick(account.lineEdit(), Qt::LeftButton);
    QTest::keyClicks(account.lineEdit(), "ACC1");
    QTest::keyClick(account.lineEdit(), Qt::Key_Return);
    ASSERT_EQ(quick.Account(), L"ACC1");
    EXPECT_EQ(w.agent->CountCalls(query), 1) << "Enter on the A/C box asked nothing";
    SendPositionLines(quick, L"ACC1", {{L"HSIZ4", 2}, {L"HHIZ4", -1}});
    EXPECT_EQ(quick.Label(kQuickNetValue)->text(), "2");

    struct Step {
        const char* contract;
        const char* net;
    };
    const Step steps[] = {{"HHIZ4", "-1"}, {"MHIZ4", "0"}, {"HSIZ4", "2"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.contract);
        EnterContract(quick, step.contract);
        ASSERT_EQ(quick.Parts().ContractCode(), QString::fromLatin1(step.contract).toStdWString());
        EXPECT_EQ(quick.Label(kQuickNetValue)->text(), step.net);
    }

    // Fills of the account take the position to 3, 4 and 5: each asks again.
    for (int net = 3; net <= 5; ++net) {
        const int before = w.agent->CountCalls(query);
        SendOrderUpdate(quick, L"9" + std::to_wstring(net), L"ACC1", L"DN");
        EXPECT_EQ(w.agent->CountCalls(query), before + 1) << "fill " << net << " asked nothing";
        SendPositionLines(quick, L"ACC1", {{L"HSIZ4", net}});
        EXPECT_EQ(quick.Label(kQuickNetValue)->text(), QString::number(net));
    }
    // A working order, and another account's fill, ask nothing.
    const int before = w.agent->CountCalls(L"queryAssets");
    SendOrderUpdate(quick, L"96", L"ACC1", L"Q");
    SendOrderUpdate(quick, L"97", L"ACC2", L"DN");
    EXPECT_EQ(w.agent->CountCalls(L"queryAssets"), before);
}

// The ladder started (or restored at start) with the only account in its box works for that
// account at once: Net and Equity load without a search. Equity is the "BASE_HKD" line's cheque,
// cash transfer, balance and floating P/L, as "Data,P/L" adds them up.
TEST_F(TradeWindows, QuickTradeRestoredWithTheOnlyAccountLoadsNetAndEquity) {
    QuickTradeFrm quick(controller, w.executor, &w.Helper());
    RestoreOnHsi(quick);
    ASSERT_EQ(quick.Parts().account->currentText(), "ACC1");
    EXPECT_EQ(quick.Account(), L"ACC1");
    EXPECT_GE(w.agent->CountCalls(L"queryAssets ACC1 1110 403"), 1);
    SendPositionLines(quick, L"ACC1", {{L"HSIZ4", 2}});
    SendSimulatorBalances(quick, L"ACC1");
    EXPECT_EQ(quick.Label(kQuickNetValue)->text(), "2");
    EXPECT_EQ(quick.Label(kQuickEquityValue)->text(), "1,102,800.0000");
}

// Net and Equity that cannot be the server's say so: from the loss of the gateway link, and
// from a query that failed, until an answer comes (the one a recovery asks for).
TEST_F(TradeWindows, QuickTradeNetAndEquitySayWhenTheyMayBeOutOfDate) {
    QuickTradeFrm quick(controller, w.executor, &w.Helper());
    RestoreOnHsi(quick);
    quick.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&quick));
    QLabel& net = *quick.Label(kQuickNetValue);
    QLabel& equity = *quick.Label(kQuickEquityValue);
    ASSERT_NE(quick.Label(kQuickFiguresOutOfDate), nullptr);
    QLabel& marker = *quick.Label(kQuickFiguresOutOfDate);
    SendPositionLines(quick, L"ACC1", {{L"HSIZ4", 2}});
    SendSimulatorBalances(quick, L"ACC1");
    EXPECT_TRUE(marker.isHidden());
    EXPECT_FALSE(net.autoFillBackground());

    w.executor.onGatewayState(false, false);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !marker.isHidden(); }));
    EXPECT_EQ(marker.text(), "out of date");
    EXPECT_EQ(net.text(), "2");
    EXPECT_EQ(equity.text(), "1,102,800.0000");
    for (QLabel* figure : {&net, &equity}) {
        EXPECT_TRUE(figure->autoFillBackground());
        EXPECT_EQ(figure->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    }
    SaveShot(Grab(quick), "quick_trade_figures_out_of_date");

    // The link back: still marked until the recovery's query is answered.
    w.executor.onGatewayState(true, false);
    const int asked = w.agent->CountCalls(L"queryAssets ACC1 1110 403");
    w.executor.broadcastOrdersRecovered();
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return w.agent->CountCalls(L"queryAssets ACC1 1110 403") == asked + 1; }));
    EXPECT_FALSE(marker.isHidden());
    SendPositionLines(quick, L"ACC1", {{L"HSIZ4", 3}});
    EXPECT_EQ(net.text(), "3");
    EXPECT_FALSE(net.autoFillBackground());
    EXPECT_FALSE(marker.isHidden());  // the equity has not answered yet
    SendSimulatorBalances(quick, L"ACC1");
    EXPECT_TRUE(marker.isHidden());
    EXPECT_FALSE(equity.autoFillBackground());
    // Unmarked, the Equity says again which line it is.
    EXPECT_EQ(equity.toolTip(),
              "Equity of the BASE_HKD line: all the account's currencies together, in HKD");

    // A position query that failed marks Net alone.
    FakePositionResult failed;
    failed.account = L"ACC1";
    failed.cookie = 403;
    failed.success = false;
    w.router.sendMessage(quick.GetSafeHwnd(), WM_VEXA_POSITION_UPDATE,
                         reinterpret_cast<WParam>(static_cast<PositionQueryResult*>(&failed)), 0);
    EXPECT_EQ(net.text(), "3");
    EXPECT_TRUE(net.autoFillBackground());
    EXPECT_FALSE(equity.autoFillBackground());
    EXPECT_FALSE(marker.isHidden());
}

// Put against the screen's right edge, the ladder keeps its size and place when its figures turn
// out of date: the words show whole inside the window, and the account's "S" stays on the screen.
TEST_F(TradeWindows, QuickTradeOutOfDateFitsWithoutGrowingTheWindow) {
    QuickTradeFrm quick(controller, w.executor, &w.Helper());
    RestoreOnHsi(quick);
    const QRect screen = quick.screen()->availableGeometry();
    quick.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&quick));
    // The offscreen screen is shorter than the ladder: its right edge is what counts here.
    quick.move(screen.right() + 1 - quick.frameGeometry().width(), screen.top());
    QApplication::processEvents();
    SendPositionLines(quick, L"ACC1", {{L"HSIZ4", 2}});
    SendSimulatorBalances(quick, L"ACC1");
    const QRect before = quick.frameGeometry();
    ASSERT_EQ(before.right(), screen.right()) << before.width() << " wide";
    QLabel& marker = *quick.Label(kQuickFiguresOutOfDate);
    auto* accountSearch = quick.findChild<QPushButton*>(wk::IdName(kQuickAccountSearch));
    ASSERT_NE(accountSearch, nullptr);

    w.executor.onGatewayState(false, false);
    ASSERT_TRUE(ProcessEventsUntil([&] { return marker.isVisible(); }));
    QApplication::processEvents();
    EXPECT_EQ(quick.frameGeometry(), before);
    EXPECT_GE(marker.width(), marker.sizeHint().width());
    EXPECT_TRUE(quick.rect().contains(marker.geometry()))
        << "marker at " << marker.x() << "," << marker.y();
    const QRect sButton(accountSearch->mapTo(&quick, QPoint(0, 0)), accountSearch->size());
    EXPECT_TRUE(quick.rect().contains(sButton));
    EXPECT_LE(quick.frameGeometry().right(), screen.right());
    SaveShot(Grab(quick), "quick_trade_out_of_date_at_the_screen_edge");
}

TEST_F(TradeWindows, FastTradeF3BuysAtTheAskPlusTheMarkupAndCloses) {
    controller.setCurrentContract(L"HSIZ4");
    w.local->priceStep = 0.05;
    FastTradeFrm fast(controller, w.executor, &w.Helper());
    StartFastTrade(fast);
    auto* spin = fast.findChild<wk::UpDownControl*>(wk::IdName(kFastMarkupSpin));
    spin->press(true);
    EXPECT_EQ(fast.Edit(kFastMarkupEdit)->text(), "0.05");
    SaveShot(Grab(fast), "fast_trade");

    fast.Box(kFastHotkey)->setChecked(false);
    QTest::keyClick(fast.Edit(kFastQuantityEdit), Qt::Key_F3);
    EXPECT_EQ(w.SentCount(), 0);
    fast.Box(kFastHotkey)->setChecked(true);
    fast.Box(kFastKeepWindow)->setChecked(true);
    QTest::keyClick(fast.Edit(kFastQuantityEdit), Qt::Key_F4);
    ASSERT_EQ(w.SentCount(), 1);
    EXPECT_EQ(w.SentOrders().back()->price, std::optional<double>(100.15));
    EXPECT_TRUE(fast.isVisible());
    fast.Box(kFastKeepWindow)->setChecked(false);
    QTest::keyClick(fast.Edit(kFastQuantityEdit), Qt::Key_F3);
    ASSERT_EQ(w.SentCount(), 2);
    EXPECT_EQ(w.SentOrders().back()->side, std::optional<std::uint32_t>(1));
    EXPECT_EQ(w.SentOrders().back()->price, std::optional<double>(100.3));
    EXPECT_FALSE(fast.isVisible());
    EXPECT_EQ(main.Count(WM_VEXA_FAST_TRADE_CLOSED), 1u);

    // Letters in the markup become "0"; Escape never closes.
    FastTradeFrm other(controller, w.executor, &w.Helper());
    other.CreateModeless();
    other.show();
    QTest::keyClicks(other.Edit(kFastMarkupEdit), "x");
    EXPECT_EQ(other.Edit(kFastMarkupEdit)->text(), "0");
    QTest::keyClick(other.Edit(kFastMarkupEdit), Qt::Key_Escape);
    EXPECT_TRUE(other.isVisible());
}

// The order's contract check refuses a contract the user may not trade without a word: the
// window says why and puts the focus on the contract.
TEST_F(TradeWindows, FastTradeSaysWhyAContractTheUserMayNotTradeIsRefused) {
    w.profile->permissions = {1, 1, 1, 0, 1};  // no local trading
    controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(w.profile.Get()),
                         false);
    controller.setCurrentContract(L"HSIZ4");
    FastTradeFrm fast(controller, w.executor, &w.Helper());
    StartFastTrade(fast);
    fast.Box(kFastHotkey)->setChecked(true);
    fast.Box(kFastKeepWindow)->setChecked(true);
    QTest::mouseClick(fast.Edit(kFastQuantityEdit), Qt::LeftButton);
    QTest::keyClick(fast.Edit(kFastQuantityEdit), Qt::Key_F3);
    EXPECT_EQ(w.SentCount(), 0);
    ASSERT_EQ(w.Shown().size(), 1u);
    EXPECT_EQ(w.Shown()[0], L"Contract NOT Tradable, please input again !");
    EXPECT_EQ(fast.focusWidget(), fast.Parts().contract);
}

// The hot keys work wherever the user left the focus in the window: a focused combo box would
// take F4 for its list, an edit F3 for nothing.
TEST_F(TradeWindows, FastTradeHotKeysTradeFromWhicheverFieldHasTheFocus) {
    controller.setCurrentContract(L"HSIZ4");
    w.local->priceStep = 0.05;
    FastTradeFrm fast(controller, w.executor, &w.Helper());
    StartFastTrade(fast);
    fast.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fast));
    fast.Box(kFastHotkey)->setChecked(true);
    fast.Box(kFastKeepWindow)->setChecked(true);
    QWidget* fields[] = {fast.Parts().account, fast.Parts().contract, fast.Edit(kFastQuantityEdit),
                         fast.Edit(kFastMarkupEdit)};
    for (QWidget* field : fields) {
        SCOPED_TRACE(field->metaObject()->className());
        QTest::mouseClick(field, Qt::LeftButton);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        ASSERT_TRUE(focus == field || field->isAncestorOf(focus));
        for (const auto& [key, side] : {std::pair{Qt::Key_F3, 1u}, std::pair{Qt::Key_F4, 0u}}) {
            const int before = w.SentCount();
            QTest::keyClick(focus, key);
            ASSERT_EQ(w.SentCount(), before + 1) << key;
            EXPECT_EQ(w.SentOrders().back()->side, std::optional<std::uint32_t>(side));
        }
        EXPECT_FALSE(fast.Parts().account->view()->isVisible());  // no list dropped
    }
}

TEST_F(TradeWindows, AccumTradeRestoredSendsTheAccumulatedQuantity) {
    AccumTradeFrm accum(controller, w.executor, &w.Helper());
    SavedWindowRecord record;
    record.valid = true;
    record.rect = {40, 60, 400, 300};
    record.contract = L"HSIZ4";
    accum.RestoreLayout(record);
    accum.show();
    accum.Parts().account->setEditText(QStringLiteral("ACC1"));
    EXPECT_EQ(accum.windowTitle().toStdWString(), L"Accum Trade - " + DisplayName());
    EXPECT_EQ(accum.Label(kAccumContractName)->text().toStdWString(), DisplayName());
    FakePrice price = Quote(21100, 21101);
    price.askQuantities = {4, 3, 2, 1, 1};
    Deliver(accum, price);
    EXPECT_EQ(accum.Ladder(false)->GetCellText(2, kAccumColAccum), L"9");
    SaveShot(Grab(accum), "accum_trade");
    CListCtrlEx& asks = *accum.Ladder(false)->CellList();
    QTest::mouseDClick(asks.viewport(), Qt::LeftButton, {}, CellCentre(asks, 2, kAccumColPrice));
    EXPECT_EQ(w.SentCount(), 0);
    QTest::mouseDClick(asks.viewport(), Qt::LeftButton, {}, CellCentre(asks, 2, kAccumColQuantity));
    ASSERT_EQ(w.SentCount(), 1) << (w.Shown().empty()
                                        ? ""
                                        : QString::fromStdWString(w.Shown()[0]).toStdString());
    EXPECT_EQ(w.SentOrders().back()->side, std::optional<std::uint32_t>(1));
    EXPECT_EQ(w.SentOrders().back()->quantity, std::optional<std::uint32_t>(9));
    EXPECT_EQ(w.SentOrders().back()->price, std::optional<double>(21103));
    // A level without a price shows "0" and takes no order (10 lots: within the limit).
    price.askPrices[3].reset();
    Deliver(accum, price);
    EXPECT_EQ(accum.Ladder(false)->GetCellText(3, kAccumColPrice), L"0");
    EXPECT_EQ(accum.Ladder(false)->GetCellText(3, kAccumColAccum), L"10");
    QTest::mouseDClick(asks.viewport(), Qt::LeftButton, {}, CellCentre(asks, 3, kAccumColAccum));
    EXPECT_EQ(w.SentCount(), 1);
    SavedWindowRecord saved;
    accum.GetLayout(saved);
    EXPECT_TRUE(saved.valid);
    EXPECT_EQ(saved.contract, L"HSIZ4");
}

// Each trade window's account box in its own style (the quick-trade one sorted and in capitals,
// the others plain): what the user typed is what Enter sees, and leaving a box picks nothing.
// The quantities take digits only, as many as typed.
TEST_F(TradeWindows, AccountBoxesAndQuantitiesTakeWhatTheUserTypes) {
    for (const wchar_t* id : kDrillAccounts)
        controller.getAccountQuickSearchTable().add(L"", id, L"");
    QuickTradeFrm quick(controller, w.executor, &w.Helper());
    quick.CreateModeless();
    FastTradeFrm fast(controller, w.executor, &w.Helper());
    fast.CreateModeless();
    AccumTradeFrm accum(controller, w.executor, &w.Helper());
    accum.CreateModeless();
    ExpectAccountBoxes({{"quick 1675", quick.Parts().account, quick.Parts().contract, true},
                        {"fast 1674", fast.Parts().account, fast.Parts().contract, false},
                        {"accum 1673", accum.Parts().account, accum.Parts().contract, false}});
    EXPECT_EQ(DrillDigits(*quick.Edit(kQuickQuantityEdit)), "1000567");
    EXPECT_EQ(DrillDigits(*fast.Edit(kFastQuantityEdit)), "1000567");
}

// The ladder's title names the contract it shows after every change, Enter's too; a code that
// names no contract leaves the plain title.
TEST_F(TradeWindows, TheLadderTitleNamesItsContractAfterEveryChange) {
    QuickTradeFrm quick(controller, w.executor, &w.Helper());
    quick.CreateModeless();
    quick.show();
    EXPECT_EQ(quick.windowTitle(), "Quick Trade");
    const std::wstring named = L"Quick Trade - " + DisplayName();
    const std::pair<const char*, std::wstring> steps[] = {
        {"HSIZ4", named}, {"ZZZ99", L"Quick Trade"}, {"hsiz4", named}};
    for (const auto& [code, title] : steps) {
        EnterContract(quick, code);
        EXPECT_EQ(quick.windowTitle().toStdWString(), title) << code;
    }
}

TEST_F(TradeWindows, LayoutsWithAnUnknownContractKeepTheCodeWithoutPrices) {
    SavedWindowRecord record;
    record.valid = true;
    record.rect = {10, 20, 300, 300};
    record.contract = L"ZZZ99";
    QuickTradeFrm quick(controller, w.executor, &w.Helper());
    quick.RestoreLayout(record);
    FastTradeFrm fast(controller, w.executor, &w.Helper());
    fast.RestoreLayout(record);
    AccumTradeFrm accum(controller, w.executor, &w.Helper());
    accum.RestoreLayout(record);
    EXPECT_EQ(quick.Edit(kQuickContractEdit)->text(), "ZZZ99");
    EXPECT_EQ(quick.windowTitle(), "Quick Trade");
    EXPECT_FALSE(quick.Parts().Contract());
    EXPECT_EQ(fast.Edit(kFastContractEdit)->text(), "ZZZ99");
    EXPECT_FALSE(fast.Button(kFastBuyButton)->isEnabled());  // a long unknown code
    EXPECT_EQ(accum.Edit(kAccumContractEdit)->text(), "ZZZ99");
    EXPECT_EQ(accum.windowTitle(), "Accum Trade");
    for (PopupWindow* window : std::initializer_list<PopupWindow*>{&quick, &fast, &accum}) {
        SavedWindowRecord saved;
        if (window == &quick) quick.GetLayout(saved);
        if (window == &fast) fast.GetLayout(saved);
        if (window == &accum) accum.GetLayout(saved);
        EXPECT_TRUE(saved.valid);
        EXPECT_EQ(saved.contract, L"ZZZ99");
        EXPECT_EQ(saved.rect.left, 10);
        EXPECT_EQ(saved.rect.top, 20);
    }
    // An empty contract edit leaves no record.
    QuickTradeFrm empty(controller, w.executor, &w.Helper());
    empty.CreateModeless();
    SavedWindowRecord none;
    empty.GetLayout(none);
    EXPECT_FALSE(none.valid);
}

// Start-up brings back every trade window the layout records, each at its place with its
// contract (an unknown one kept as typed); exit records them again with where they stand then.
TEST_F(TradeWindows, ControllerRestoresTheSavedWindowsAndRecordsTheirPlacesAtExit) {
    InstallTradeWindows(controller.popups().makers(), controller, w.executor, &w.Helper());
    PopupWindowManager& popups = controller.popups();
    WindowLayout& layout = controller.getWindowLayout();
    const auto saved = [](int left, int top, const wchar_t* contract) {
        SavedWindowRecord record;
        record.valid = true;
        record.rect = {left, top, 0, 0};
        record.contract = contract;
        return record;
    };
    layout.setQuickTradeRecord(saved(30, 40, L"HSIZ4"));
    layout.setFastTradeRecord(0, saved(300, 50, L"HSIZ4"));
    layout.setFastTradeRecord(1, saved(360, 80, L"ZZZ99"));
    layout.setAccumTradeRecord(0, saved(500, 90, L"HSIZ4"));
    popups.restoreWindows();

    auto* quick = dynamic_cast<QuickTradeFrm*>(popups.quickTrade().get());
    ASSERT_NE(quick, nullptr);
    ASSERT_EQ(popups.fastTradeWindows().size(), 2u);
    auto* fast = dynamic_cast<FastTradeFrm*>(popups.fastTradeWindows().front().get());
    auto* unknown = dynamic_cast<FastTradeFrm*>(popups.fastTradeWindows().back().get());
    ASSERT_EQ(popups.accumTradeWindows().size(), 1u);
    auto* accum = dynamic_cast<AccumTradeFrm*>(popups.accumTradeWindows().front().get());
    ASSERT_TRUE(fast && unknown && accum);
    struct Expected {
        QWidget* window;
        QLineEdit* contract;
        QPoint at;
        QString code;
        QString title;
    };
    const QString name = QString::fromStdWString(DisplayName());
    const Expected windows[] = {
        {quick, quick->Edit(kQuickContractEdit), {30, 40}, "HSIZ4", "Quick Trade - " + name},
        {fast, fast->Edit(kFastContractEdit), {300, 50}, "HSIZ4", "Fast Trade - " + name},
        {unknown, unknown->Edit(kFastContractEdit), {360, 80}, "ZZZ99", "Fast Trade"},
        {accum, accum->Edit(kAccumContractEdit), {500, 90}, "HSIZ4", "Accum Trade - " + name},
    };
    for (const Expected& e : windows) {
        SCOPED_TRACE(e.title.toStdString());
        EXPECT_TRUE(e.window->isVisible());
        EXPECT_EQ(e.window->frameGeometry().topLeft(), e.at);
        EXPECT_EQ(e.contract->text(), e.code);
        EXPECT_EQ(e.window->windowTitle(), e.title);
    }
    EXPECT_EQ(accum->Label(kAccumContractName)->text(), name);

    // The user moves two of them; exit records every window where it stands.
    quick->move(70, 45);
    accum->move(520, 110);
    WindowLayout atExit;
    popups.saveLayout(atExit);
    SavedWindowRecord record;
    ASSERT_TRUE(atExit.getQuickTradeRecord(record));
    EXPECT_EQ(std::pair(record.rect.left, record.rect.top), std::pair(70, 45));
    EXPECT_EQ(record.contract, L"HSIZ4");
    const std::tuple<int, int, const wchar_t*> fastSlots[] = {{300, 50, L"HSIZ4"},
                                                              {360, 80, L"ZZZ99"}};
    for (int slot = 0; slot < 2; ++slot) {
        ASSERT_TRUE(atExit.getFastTradeRecord(slot, record)) << slot;
        const auto& [left, top, code] = fastSlots[slot];
        EXPECT_EQ(std::pair(record.rect.left, record.rect.top), std::pair(left, top)) << slot;
        EXPECT_EQ(record.contract, code);
    }
    ASSERT_TRUE(atExit.getAccumTradeRecord(0, record));
    EXPECT_EQ(std::pair(record.rect.left, record.rect.top), std::pair(520, 110));
    EXPECT_EQ(record.contract, L"HSIZ4");
    EXPECT_FALSE(atExit.getAccumTradeRecord(1, record));
    EXPECT_TRUE(popups.fastTradeWindows().empty());
}

TEST_F(TradeWindows, ControllerMakesThemThroughTheNavigatorWithKeysCountedPerClass) {
    FakeMainView view;
    controller.popups().setMainView(&view);
    InstallTradeWindows(controller.popups().makers(), controller, w.executor, &w.Helper());
    PopupWindowManager& popups = controller.popups();

    // The panel hangs centred 5 px under the button.
    popups.showNavigatorFrm(true);
    QApplication::processEvents();
    NavigatorFrm* panel = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<NavigatorFrm*>(widget)) panel = found;
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->frameGeometry().left(), 150 - panel->frameGeometry().width() / 2);
    EXPECT_EQ(panel->frameGeometry().top(), 85);
    NavigatorFrm* navigator = panel;

    // "Quick Trade" opens the one quick-trade window; the main view is told to hide the panel.
    QTest::mouseClick(navigator->Button(kNavigatorQuickTrade), Qt::LeftButton);
    ASSERT_TRUE(popups.quickTrade());
    EXPECT_EQ(main.Count(WM_VEXA_MAIN_TOGGLE_NAVIGATOR), 1u);
    auto* first = dynamic_cast<QuickTradeFrm*>(popups.quickTrade().get());
    ASSERT_NE(first, nullptr);
    const int quickNumber = std::stoi(first->Key().substr(2));
    QuickTradeFrm second(controller, w.executor, &w.Helper());
    EXPECT_EQ(second.Key(), L"QT" + std::to_wstring(quickNumber + 1));

    // Fast trade: closing the second and opening another gives the next number.
    QTest::mouseClick(navigator->Button(kNavigatorFastTrade), Qt::LeftButton);
    QTest::mouseClick(navigator->Button(kNavigatorFastTrade), Qt::LeftButton);
    ASSERT_EQ(popups.fastTradeWindows().size(), 2u);
    auto* ft1 = dynamic_cast<FastTradeFrm*>(popups.fastTradeWindows().front().get());
    auto* ft2 = dynamic_cast<FastTradeFrm*>(popups.fastTradeWindows().back().get());
    const int fastNumber = std::stoi(ft1->Key().substr(2));
    EXPECT_EQ(ft2->Key(), L"FT" + std::to_wstring(fastNumber + 1));
    ft2->close();
    popups.onFastTradeClosed(main.Received().back().wParam);
    ASSERT_EQ(popups.fastTradeWindows().size(), 1u);
    QTest::mouseClick(navigator->Button(kNavigatorFastTrade), Qt::LeftButton);
    auto* ft3 = dynamic_cast<FastTradeFrm*>(popups.fastTradeWindows().back().get());
    EXPECT_EQ(ft3->Key(), L"FT" + std::to_wstring(fastNumber + 2));

    // The navigator's screenshot beside the window it opened.
    SaveShot(Grab(*navigator), "navigator");
    WindowLayout layout;
    popups.saveLayout(layout);
    controller.popups().setMainView(nullptr);
}

// A window manager that gives the focus to the window under the pointer may lag behind it: the
// keys typed into the ladder's contract edit or A/C box reach it while another window is still
// the active one. Enter typed then applies what was typed, as in the active window.
TEST_F(TradeWindows, QuickTradeEnterAppliesKeysTypedBeforeTheWindowIsActive) {
    QuickTradeFrm quick(controller, w.executor, &w.Helper());
    quick.CreateModeless();
    quick.show();
    QWidget other;
    other.setWindowTitle(QStringLiteral("the window the pointer left"));
    other.show();
    struct Case {
        QWidget* box;
        const char* keys;
        std::function<std::wstring()> applied;
        std::wstring expected;
    };
    const Case cases[] = {
        {quick.Edit(kQuickContractEdit), "HSIZ4", [&] { return quick.Parts().ContractCode(); },
         L"HSIZ4"},
        {quick.Parts().account->lineEdit(), "ACC1", [&] { return quick.Account(); }, L"ACC1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        quick.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&quick));
        QTest::mouseClick(c.box, Qt::LeftButton);
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        // The keys go where the window's keys go: to its focus widget (the combo for its edit).
        QWidget* focus = quick.focusWidget();
        ASSERT_TRUE(focus == c.box || (focus != nullptr && focus->isAncestorOf(c.box)));
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus, c.keys);
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_EQ(c.applied(), c.expected);
    }
}

// The account box as a user works it: an entry picked from the list, a nick name typed over it
// and Enter pressed. The nick name's account is the window's account, not the entry picked.
TEST_F(TradeWindows, QuickTradeEnterResolvesTheTypedNickNameNotThePickedEntry) {
    controller.getAccountQuickSearchTable().add(L"one", L"ACC1", L"");
    controller.getAccountQuickSearchTable().add(L"two", L"ACC2", L"");
    w.agent->AddAccount(L"ACC2");
    QuickTradeFrm quick(controller, w.executor, &w.Helper());
    quick.CreateModeless();
    quick.show();
    quick.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&quick));
    QComboBox& account = *quick.Parts().account;

    account.showPopup();
    QAbstractItemView* list = account.view();
    ASSERT_TRUE(ProcessEventsUntil([&] { return list->isVisible(); }));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_EQ(account.currentText(), QStringLiteral("ACC1"));
    QTest::mouseClick(account.lineEdit(), Qt::LeftButton);
    QTest::keyClick(account.lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(account.lineEdit(), "two");
    QTest::keyClick(account.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(account.currentText(), QStringLiteral("ACC2"));
    EXPECT_EQ(quick.Account(), L"ACC2");
}

}  // namespace
}  // namespace vexa_test
