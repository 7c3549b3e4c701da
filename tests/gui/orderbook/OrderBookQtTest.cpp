// The order book's pages and windows on the offscreen platform, driven through their widgets
// and the bridge's messages, with screenshots under screenshots/orderbook.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "AskedBoxes.h"
#include "BoxDrill.h"
#include "OrderBookTestSupport.h"
#include "QtTestApp.h"
#include "WindowOwners.h"
#include "gui/common/QuestionFocus.h"
#include "gui/controls/QtDrawing.h"
#include "gui/controls/UIMetrics.h"
#include "gui/orderbook/OrderBookPages.h"
#include "gui/orderbook/OrderBookWindows.h"
#include "gui/orderbook/StopLimitPage.h"
#include "gui/services/dialogs/SystemBoxes.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"

namespace vexa_test {
namespace {

void SaveShot(QWidget& widget, const char* name) {
    QDir().mkpath(VEXA_SCREENSHOT_DIR);
    widget.show();
    QApplication::processEvents();
    const QString path = QString(VEXA_SCREENSHOT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
}

class BookQtTest : public ::testing::Test {
protected:
    BookQtTest() : host(world) {
        TestApp();
        LoadSubstituteFonts();
        world.agent->AddAccount(L"ACC2");
    }
    OrderPtr Order(OrderSpec spec) { return OrderPtr(MakeOrder(spec, world.local.Get()).Get()); }
    void SetList(bool local, int kind, std::vector<OrderPtr> orders) {
        world.agent->orderLists[{local, kind}] = std::move(orders);
    }
    LResult Send(WindowHandle window, unsigned message, WParam w, LParam l = 0) {
        return world.router.sendMessage(window, message, w, l);
    }
    // The page, shown with one stop order listed, whose row a double-click opens in the amend
    // window; nullptr when no window opened.
    StopLimitAmendFrm* OpenAmendWindowOfOneStop(StopLimitPage& page) {
        page.CreatePage(QRect(0, 0, 760, 560));
        auto stop = MakeApi<FakeStopOrder>();
        stop->no = L"S1";
        auto answer = MakeApi<FakeStopAnswer>();
        answer->orders.emplace_back(stop.Get());
        Send(page.handle(), WM_VEXA_STOP_ORDER_UPDATE, reinterpret_cast<WParam>(answer.Get()));
        page.show();
        if (!QTest::qWaitForWindowExposed(&page)) return nullptr;
        return DoubleClickTheStop(page);
    }
    // The amend window as a double-click on the page's first stop opens it.
    StopLimitAmendFrm* DoubleClickTheStop(StopLimitPage& page) {
        CListCtrlEx& list = page.list();
        const QRect row = list.visualRect(list.model()->index(0, 1));
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, row.center());
        return page.amendDialog();
    }
    // Moves the shown window as the user's drag does (a drag is the window manager's, not the
    // program's) and returns where it now stands.
    QPoint DragAside(QWidget& window) {
        const QPoint left = window.pos() + QPoint(140, 90);
        window.windowHandle()->setFramePosition(left);
        QApplication::processEvents();
        window.setAttribute(Qt::WA_Moved, false);
        return left;
    }
    void Key(QWidget* target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    // Clicks an arrow of the up-down control `spinId` of `window` as the user does.
    static bool ClickArrow(QWidget& window, int spinId, bool up) {
        auto* spin = window.findChild<QWidget*>(QString::number(spinId));
        auto* arrow = spin != nullptr ? spin->findChild<QToolButton*>(up ? "up" : "down") : nullptr;
        if (arrow == nullptr) return false;
        QTest::mouseClick(arrow, Qt::LeftButton);
        return true;
    }
    // One notch of the mouse wheel over `target`.
    static void Wheel(QWidget* target, bool up) {
        const QPointF at(5, 5);
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }

    OrderWorld world;
    BookHost host;
    UIMetrics metrics;
};

TEST_F(BookQtTest, LocalPanelThroughItsWidgets) {
    OrderPanelPage panel(host, world.executor, metrics, true, true);
    panel.CreatePage(QRect(0, 0, 620, 520));
    ASSERT_EQ(panel.tabs()->count(), 3);
    SetList(true, kOrderListWorking,
            {Order({.no = L"1003", .quantity = 10, .filled = 3}),
             Order({.no = L"1002", .account = L"ACC2", .side = 0, .quantity = 2})});
    SetList(true, kOrderListPending, {Order({.no = L"1004", .status = L"PA"})});
    SetList(true, kOrderListApproval,
            {Order({.no = L"1005", .status = L"PA", .inputer = L"USER2"})});
    SetList(true, kOrderListFinished,
            {Order({.no = L"1001", .status = L"DN"}),
             Order({.no = L"1000", .status = L"WD", .side = 0})});
    Send(panel.handle(), WM_VEXA_ORDER_LIST_READY, 1);
    EXPECT_EQ(panel.Page(0)->view().list().GetItemCount(), 2);
    EXPECT_EQ(panel.Page(0)->view().list().GetItemText(0, 3), QString("7").toStdWString());
    EXPECT_TRUE(panel.Indicator(1)->isVisibleTo(&panel));
    EXPECT_FALSE(panel.Indicator(0)->isVisibleTo(&panel));
    SaveShot(panel, "local_panel");

    // Cancel with no row does nothing; after a click it opens the amend window to cancel.
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    QTest::mouseClick(panel.Button(1073), Qt::LeftButton);
    EXPECT_TRUE(host.calls.empty());
    auto& list = panel.Page(0)->view().list();
    const QRect cell = list.visualRect(list.model()->index(1, 1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseClick(panel.Button(1073), Qt::LeftButton);
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"amend L 1002 cancel"}));
    host.calls.clear();

    // The account filter through the edit and Return; Escape closes nothing.
    panel.AccountEdit()->setFocus();
    panel.AccountEdit()->setText("ACC2");
    Key(panel.AccountEdit(), Qt::Key_Return);
    EXPECT_TRUE(panel.Check(1076)->isChecked());
    EXPECT_EQ(panel.Page(0)->view().list().GetItemCount(), 1);
    Key(panel.AccountEdit(), Qt::Key_Escape);
    EXPECT_TRUE(panel.isVisible());

    panel.tabs()->setCurrentIndex(1);
    EXPECT_FALSE(panel.Indicator(1)->isVisibleTo(&panel));
    EXPECT_TRUE(panel.Page(1)->isVisibleTo(&panel));
    panel.Check(1076)->click();
    panel.Check(1078)->click();
    EXPECT_EQ(panel.DoneList().list().GetItemCount(), 1);
    panel.Button(1079)->click();
    EXPECT_EQ(host.calls.back(), L"export L 1");
    panel.Button(1074)->click();
    EXPECT_EQ(host.calls.back(), L"done-view");
}

// Cancel pressed with the mouse takes the focus from the list; it still names the order the
// user picked, wherever a sort or a refresh moved its row, and nothing once it is gone or once
// a click below the rows left the list with nothing selected.
TEST_F(BookQtTest, MouseCancelNamesThePickedOrderWhereverItsRowMoved) {
    const OrderPtr a = Order({.no = L"1003", .quantity = 10});
    const OrderPtr b = Order({.no = L"1002", .account = L"ACC2", .quantity = 2});
    const OrderPtr c = Order({.no = L"1001", .quantity = 5});
    const OrderPtr d = Order({.no = L"1004", .quantity = 7});
    struct Case {
        const char* name;
        int pickedRow;  // of a, b, c; -1 none
        // Between the pick and Cancel: a header click on Qty, and/or a new working list.
        bool sortByQuantity;
        std::vector<OrderPtr> relisted;
        std::vector<std::wstring> calls;
        bool clickBelowRows = false;
    };
    const Case cases[] = {
        {"nothing picked", -1, false, {}, {}},
        {"picked", 1, false, {}, {L"amend L 1002 cancel"}},
        {"sorted after the pick", 0, true, {}, {L"amend L 1003 cancel"}},
        {"a new order above it", 1, false, {d, a, b, c}, {L"amend L 1002 cancel"}},
        {"gone, another at its row", 1, false, {a, c}, {}},
        {"picked, then a click below the rows", 1, false, {}, {}, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        host.calls.clear();
        OrderPanelPage panel(host, world.executor, metrics, true, false);
        panel.CreatePage(QRect(0, 0, 620, 520));
        SetList(true, kOrderListWorking, {a, b, c});
        for (int kind : {kOrderListPending, kOrderListFinished}) SetList(true, kind, {});
        Send(panel.handle(), WM_VEXA_ORDER_LIST_READY, 1);
        panel.show();
        panel.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
        auto& list = panel.Page(0)->view().list();
        if (t.pickedRow >= 0) {
            const QRect cell = list.visualRect(list.model()->index(t.pickedRow, 1));
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        }
        if (t.sortByQuantity) {
            // The buy quantity ascending: 1002 (2), 1001 (5), 1003 (10).
            constexpr int kBuyQuantity = 3, kOrderNo = 10;
            QHeaderView* header = list.horizontalHeader();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(kBuyQuantity) + 5, 5));
            ASSERT_EQ(list.GetItemText(0, kOrderNo), std::wstring(L"1002"));
        }
        if (!t.relisted.empty()) {
            SetList(true, kOrderListWorking, t.relisted);
            Send(panel.handle(), WM_VEXA_ORDER_LIST_READY, 1);
        }
        if (t.clickBelowRows) {
            const QRect last = list.visualRect(list.model()->index(2, 1));
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                              QPoint(last.center().x(), last.bottom() + 30));
            EXPECT_EQ(list.GetNextSelectedRow(-1), -1);
        }
        QTest::mouseClick(panel.Button(1073), Qt::LeftButton);
        EXPECT_EQ(host.calls, t.calls);
    }
}

// A window that notes the panel's list queries made by the time a message reaches it.
class QueryWitness final : public EventWindow {
public:
    explicit QueryWitness(FakeAgent& agent) : agent_(agent) {}
    LResult OnEventMessage(unsigned, WParam, LParam) override {
        seen.push_back(agent_.CountCalls(L"queryOrders"));
        return 0;
    }
    std::vector<int> seen;

private:
    FakeAgent& agent_;
};

// Updates of one turn make one refresh, after the messages queued behind them (a progress
// window's closing reply): both orders shown, each update's own effects in order.
TEST_F(BookQtTest, OrderUpdatesOfOneTurnRefreshThePanelOnceAfterTheMessagesBehindThem) {
    host.userSettings.setPopupForDoneOrder(true);
    OrderPanelPage panel(host, world.executor, metrics, true, true);
    panel.CreatePage(QRect(0, 0, 620, 520));
    for (int kind : {kOrderListWorking, kOrderListPending, kOrderListApproval, kOrderListFinished})
        SetList(true, kind, {});
    Send(panel.handle(), WM_VEXA_ORDER_LIST_READY, 1);
    QueryWitness witness(*world.agent);
    WindowRegistration witnessWindow(world.router, witness);
    world.agent->ClearCalls();

    const OrderPtr working = Order({.no = L"1002", .account = L"ACC2"});
    const OrderPtr done = Order({.no = L"1001", .status = L"DN"});
    SetList(true, kOrderListWorking, {working});
    SetList(true, kOrderListFinished, {done});
    Send(panel.handle(), WM_VEXA_ORDER_UPDATE, reinterpret_cast<WParam>(working.Get()));
    Send(panel.handle(), WM_VEXA_ORDER_UPDATE, reinterpret_cast<WParam>(done.Get()));
    Send(witnessWindow.handle(), WM_VEXA_MAIN_ORDER_UPDATED, 0, kMainOrderUpdatedProgressClosed);
    EXPECT_EQ(witness.seen, std::vector<int>{0});

    ASSERT_TRUE(ProcessEventsUntil([&] {
        return panel.Page(0)->view().list().GetItemCount() == 1 &&
               panel.DoneList().list().GetItemCount() == 1;
    }));
    EXPECT_EQ(world.agent->CountCalls(L"queryOrders"), 4);  // one reload of the four lists
    EXPECT_EQ(panel.AccountEdit()->text(), "ACC2");         // the first update's account
    EXPECT_EQ(host.calls, std::vector<std::wstring>{L"notice 1001 per-order"});
}

// An update that comes while the panel refreshes (here from inside the done notice) is
// refreshed in turn.
TEST_F(BookQtTest, AnOrderUpdateDuringARefreshIsNotLost) {
    host.userSettings.setPopupForDoneOrder(true);
    OrderPanelPage panel(host, world.executor, metrics, true, false);
    panel.CreatePage(QRect(0, 0, 620, 520));
    for (int kind : {kOrderListWorking, kOrderListPending, kOrderListFinished})
        SetList(true, kind, {});
    Send(panel.handle(), WM_VEXA_ORDER_LIST_READY, 1);

    const OrderPtr done = Order({.no = L"1001", .status = L"DN"});
    const OrderPtr working = Order({.no = L"1002"});
    SetList(true, kOrderListFinished, {done});
    host.onNotice = [&] {
        SetList(true, kOrderListWorking, {working});
        Send(panel.handle(), WM_VEXA_ORDER_UPDATE, reinterpret_cast<WParam>(working.Get()));
    };
    Send(panel.handle(), WM_VEXA_ORDER_UPDATE, reinterpret_cast<WParam>(done.Get()));
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return panel.Page(0)->view().list().GetItemCount() == 1 &&
               panel.DoneList().list().GetItemCount() == 1;
    }));
}

// A steady clock the test moves.
class SteppedClock final : public ::vexa::platform::Clock {
public:
    SteppedClock() : previous_(::vexa::platform::SetClock(this)) {}
    ~SteppedClock() override { ::vexa::platform::SetClock(previous_); }
    SteppedClock(const SteppedClock&) = delete;
    SteppedClock& operator=(const SteppedClock&) = delete;
    std::uint64_t SteadyMilliseconds() override { return ms; }
    std::chrono::system_clock::time_point Now() override {
        return std::chrono::system_clock::now();
    }
    std::uint64_t ms = 100000;

private:
    ::vexa::platform::Clock* previous_;
};

// A stream of updates refreshes the panel at most once a frame: an update within a frame of the
// last refresh waits for the frame's end, one after it is refreshed at the next turn.
TEST_F(BookQtTest, StreamingOrderUpdatesRefreshThePanelAtMostOnceAFrame) {
    SteppedClock clock;
    OrderPanelPage panel(host, world.executor, metrics, true, false);
    panel.CreatePage(QRect(0, 0, 620, 520));
    for (int kind : {kOrderListWorking, kOrderListPending, kOrderListFinished})
        SetList(true, kind, {});
    Send(panel.handle(), WM_VEXA_ORDER_LIST_READY, 1);
    const auto rows = [&] { return panel.Page(0)->view().list().GetItemCount(); };
    std::vector<OrderPtr> working;
    const auto update = [&](const wchar_t* no) {
        working.insert(working.begin(), Order({.no = no}));
        SetList(true, kOrderListWorking, working);
        Send(panel.handle(), WM_VEXA_ORDER_UPDATE, reinterpret_cast<WParam>(working[0].Get()));
        QCoreApplication::sendPostedEvents();  // the posted refresh, never a timer
    };

    update(L"1001");
    EXPECT_EQ(rows(), 1);
    clock.ms += OrderPanelPage::kRefreshIntervalMs - 1;
    update(L"1002");
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(ProcessEventsUntil([&] { return rows() == 2; }));
    clock.ms += OrderPanelPage::kRefreshIntervalMs;
    update(L"1003");
    EXPECT_EQ(rows(), 3);
}

// An update repaints what it changed: the local panel's working list, not its done list that
// stays empty, and nothing of the foreign panel it does not concern.
TEST_F(BookQtTest, AnUpdateLeavesUnchangedEmptyListsAndUnconcernedPanelsUnpainted) {
    QWidget window;
    window.resize(1240, 520);
    OrderPanelPage local(host, world.executor, metrics, true, false, &window);
    OrderPanelPage foreign(host, world.executor, metrics, false, false, &window);
    local.CreatePage(QRect(0, 0, 620, 520));
    foreign.CreatePage(QRect(620, 0, 620, 520));
    for (const bool isLocal : {true, false})
        for (int kind : {kOrderListWorking, kOrderListPending, kOrderListFinished})
            SetList(isLocal, kind, {});
    Send(local.handle(), WM_VEXA_ORDER_LIST_READY, 1);
    Send(foreign.handle(), WM_VEXA_ORDER_LIST_READY, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintCounter working, done, foreignWorking, foreignDone;
    local.Page(0)->view().list().viewport()->installEventFilter(&working);
    local.DoneList().list().viewport()->installEventFilter(&done);
    foreign.Page(0)->view().list().viewport()->installEventFilter(&foreignWorking);
    foreign.DoneList().list().viewport()->installEventFilter(&foreignDone);
    world.agent->ClearCalls();

    const OrderPtr order = Order({.no = L"1001"});
    SetList(true, kOrderListWorking, {order});
    for (const OrderPanelPage* panel : {&local, &foreign})
        Send(panel->handle(), WM_VEXA_ORDER_UPDATE, reinterpret_cast<WParam>(order.Get()));
    ASSERT_TRUE(ProcessEventsUntil([&] { return working.paints > 0; }));
    for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
    EXPECT_EQ(local.Page(0)->view().list().GetItemCount(), 1);
    EXPECT_EQ(world.agent->CountCalls(L"queryOrders"), 3);  // the local panel's lists alone
    EXPECT_EQ(done.paints, 0);
    EXPECT_EQ(foreignWorking.paints, 0);
    EXPECT_EQ(foreignDone.paints, 0);
}

TEST_F(BookQtTest, ForeignPanelAndItsCancelRight) {
    host.profileRights.foreignTrading = false;
    OrderPanelPage panel(host, world.executor, metrics, false, false);
    panel.CreatePage(QRect(0, 0, 620, 520));
    EXPECT_FALSE(panel.Button(1061)->isEnabled());
    SetList(false, kOrderListWorking, {Order({.no = L"F1", .contract = L"CLF5", .local = false})});
    SetList(false, kOrderListPending, {});
    SetList(false, kOrderListFinished,
            {Order({.no = L"F0", .contract = L"CLF5", .status = L"DN", .local = false})});
    Send(panel.handle(), WM_VEXA_ORDER_LIST_READY, 1);
    EXPECT_EQ(panel.Page(0)->view().list().GetItemCount(), 0);
    Send(panel.handle(), WM_VEXA_ORDER_LIST_READY, 0);
    EXPECT_EQ(panel.Page(0)->view().list().GetItemCount(), 1);
    EXPECT_EQ(panel.DoneList().list().GetColumnCount(), 15);
    SaveShot(panel, "foreign_panel");
}

TEST_F(BookQtTest, DoneViewFiltersAndPrints) {
    LocalDoneOrderViewFrm view(host, world.executor, metrics);
    SetList(true, kOrderListFinished,
            {Order({.no = L"1001", .status = L"DN"}),
             Order({.no = L"1000", .account = L"ACC2", .status = L"RJ", .side = 0})});
    world.router.sendMessage(view.GetSafeHwnd(), WM_VEXA_ORDER_LIST_READY, 1, 0);
    EXPECT_EQ(view.view().list().GetItemCount(), 2);
    EXPECT_EQ(view.view().list().GetColumnCount(), 17);
    SaveShot(view, "done_view");
    view.Check(1078)->click();
    EXPECT_EQ(view.view().list().GetItemCount(), 1);
    view.PrintButton()->click();
    EXPECT_EQ(host.calls.back(), L"export L 1");
    Key(view.AccountEdit(), Qt::Key_Escape);
    EXPECT_TRUE(view.isVisible());
}

TEST_F(BookQtTest, ApprovalWindowFillsPaintsAndDecides) {
    world.agent->contractFlags[L"HSIZ4"] = {'Y', 'Y', 'F'};
    LocalOrderApprovalWizardFrm window(host, world.executor, metrics);
    window.ShowWindow(kSwShowNormal);
    EXPECT_FALSE(window.isVisible());  // no order held
    SetList(true, kOrderListWorking, {Order({.no = L"1003", .quantity = 3})});
    window.SetOrderDetail(Order({.no = L"1005", .side = 0, .quantity = 2}), 0);
    window.ShowWindow(kSwShowNormal);
    EXPECT_EQ(window.Value(approval::kSide)->text(), QString("SELL"));
    auto balance = MakeApi<FakeBalanceAnswer>();
    balance->cheque = 100000;
    balance->balance = 100000;
    balance->equity = 99500;
    balance->fpl = -500;
    balance->allowance = 1000;
    balance->marginLimit = 500000;
    balance->margin = 20000;
    balance->marginWithOS = 25000;
    world.router.sendMessage(window.GetSafeHwnd(), WM_VEXA_QUERY_RESULT, 1,
                             reinterpret_cast<LParam>(balance.Get()));
    auto positions = MakeApi<FakePositionResult>();
    positions->cookie = 390;
    positions->account = L"ACC1";
    auto p = MakeApi<FakeApiPosition>();
    p->contractCode = L"HSIZ4";
    p->longQuantity = 3;
    p->shortQuantity = 1;
    p->netQuantity = 2;
    p->numbers[0] = 23000;
    positions->positions.emplace_back(p.Get());
    world.router.sendMessage(window.GetSafeHwnd(), WM_VEXA_POSITION_UPDATE,
                             reinterpret_cast<WParam>(positions.Get()), 0);
    EXPECT_EQ(window.Value(approval::kEquity)->text(), QString("99,500"));
    EXPECT_EQ(window.PositionList().GetItemCount(), 1);
    EXPECT_EQ(window.WorkingList().GetItemCount(), 1);
    // Captions and values drawn in their own colours (0x00BBGGRR).
    const std::pair<int, ColorRef> colours[] = {
        {1527, 0xFF0000}, {1208, 0xFF0000}, {1528, 0x007D00}, {1209, 0x007D00},
        {1529, 0x0000FF}, {1530, 0x0000FF}, {1531, 0x0000FF}, {1542, 0x0000FF},
        {1210, 0x960000}, {1211, 0x960000}, {1212, 0x960000}};
    for (const auto& [id, colour] : colours) {
        const auto* label = window.findChild<QLabel*>(QString::number(id));
        ASSERT_NE(label, nullptr) << id;
        EXPECT_EQ(label->palette().color(QPalette::WindowText), ToQColor(colour)) << id;
    }
    SaveShot(window, "approval_window");
    const QImage image = window.grab().toImage();
    EXPECT_EQ(PixelOf(image, 2, image.height() / 2), approval::kSellColour);

    window.Combo(approval::kRejectReasons)->setCurrentIndex(1);
    window.Button(approval::kReject)->click();
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(world.agent->Decisions().size(), 1u);
    EXPECT_EQ(world.agent->Decisions()[0].reason, L"Over Margin Limit");
    EXPECT_EQ(window.Value(approval::kOrderNo)->text(), QString("-"));
}

// A failed position query keeps the approval window's position rows and shows the line that
// they may be out of date; the next answer with no positions empties the list and hides it.
TEST_F(BookQtTest, ApprovalWindowTellsWhileAFailedQueryLeftItsPositions) {
    LocalOrderApprovalWizardFrm window(host, world.executor, metrics);
    window.SetOrderDetail(Order({.no = L"1005", .quantity = 2}), 0);
    window.ShowWindow(kSwShowNormal);
    const auto answer = [&](bool success, bool withRow) {
        auto positions = MakeApi<FakePositionResult>();
        positions->cookie = 390;
        positions->account = L"ACC1";
        positions->success = success;
        if (withRow) {
            auto p = MakeApi<FakeApiPosition>();
            p->contractCode = L"HSIZ4";
            p->netQuantity = 2;
            positions->positions.emplace_back(p.Get());
        }
        world.router.sendMessage(window.GetSafeHwnd(), WM_VEXA_POSITION_UPDATE,
                                 reinterpret_cast<WParam>(positions.Get()), 0);
    };
    auto* line =
        window.PositionList().findChild<QLabel*>(window_kit::IdName(window_kit::kOutOfDateLineId));
    ASSERT_NE(line, nullptr);
    answer(true, true);
    EXPECT_EQ(window.PositionList().GetItemCount(), 1);
    EXPECT_FALSE(line->isVisible());

    answer(false, false);
    EXPECT_EQ(window.PositionList().GetItemCount(), 1);
    EXPECT_EQ(window.PositionList().GetItemText(0, 0), L"HSIZ4");
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), QString("The server did not answer: this list may be out of date."));
    SaveShot(window, "approval_window_out_of_date");

    answer(true, false);
    EXPECT_EQ(window.PositionList().GetItemCount(), 0);
    EXPECT_FALSE(line->isVisible());
}

TEST_F(BookQtTest, StopLimitPageListsAddsAndOpensTheAmendDialog) {
    StopLimitPage page(host, world.executor, metrics, nullptr, nullptr, &world.Helper());
    page.CreatePage(QRect(0, 0, 760, 560));
    EXPECT_EQ(world.agent->CountCalls(L"queryStopOrders 335 ACC1','ACC2"), 1);
    auto answer = MakeApi<FakeStopAnswer>();
    for (auto [no, account, side] : {std::tuple{L"S1", L"ACC1", 1}, std::tuple{L"S2", L"ACC2", 0},
                                     std::tuple{L"S3", L"ACC1", 0}}) {
        auto s = MakeApi<FakeStopOrder>();
        s->no = no;
        s->account = account;
        s->side = side;
        s->triggerPrice = 100 + s->side.value_or(0);
        answer->orders.emplace_back(s.Get());
    }
    Send(page.handle(), WM_VEXA_STOP_ORDER_UPDATE, reinterpret_cast<WParam>(answer.Get()));
    EXPECT_EQ(page.list().GetItemCount(), 3);
    SaveShot(page, "stop_limit_page");

    page.Combo(1143)->setEditText("acc2");
    page.Combo(1143)->lineEdit()->setFocus();
    Key(page.Combo(1143)->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(page.list().GetItemCount(), 1);
    EXPECT_TRUE(page.isVisible());

    page.Edit(1740)->setText("HSIZ4");
    page.Combo(1140)->setEditText("ACC1");
    page.Edit(1741)->setText("120");
    page.Edit(1194)->setText("1");
    page.Edit(1195)->setText("2");
    page.Combo(1742)->setCurrentIndex(1);
    page.Button(1686)->click();
    ASSERT_EQ(world.SentCount(), 1);
    EXPECT_EQ(world.SentOrders()[0]->price, 118.0);

    page.OpenAmendDialog(0);
    ASSERT_NE(page.amendDialog(), nullptr);
    EXPECT_EQ(page.amendDialog()->Edit(1741)->text(), QString("100"));
    SaveShot(*page.amendDialog(), "stop_limit_amend");
    Key(page.amendDialog()->Edit(1741), Qt::Key_Escape);
    EXPECT_TRUE(page.amendDialog()->isVisible());
    page.amendDialog()->Button(1758)->click();  // Change, confirmed by the presenter
    EXPECT_EQ(world.SentCount(), 2);
    EXPECT_FALSE(page.amendDialog()->isVisible());
}

// A failed stop-order query keeps the rows and shows one line over the list saying they may be
// out of date; the next answer, here one without stop orders, empties the list and hides it.
TEST_F(BookQtTest, StopLimitPageTellsWhileItsListMayBeOutOfDate) {
    StopLimitPage page(host, world.executor, metrics, nullptr, nullptr, &world.Helper());
    page.CreatePage(QRect(0, 0, 760, 560));
    const auto send = [&](std::vector<const wchar_t*> numbers, bool success) {
        auto answer = MakeApi<FakeStopAnswer>();
        answer->success = success;
        for (const wchar_t* no : numbers) {
            auto s = MakeApi<FakeStopOrder>();
            s->no = no;
            s->account = L"ACC1";
            s->side = 1;
            s->triggerPrice = 100;
            answer->orders.emplace_back(s.Get());
        }
        Send(page.handle(), WM_VEXA_STOP_ORDER_UPDATE, reinterpret_cast<WParam>(answer.Get()));
    };
    const auto* line =
        page.list().findChild<QLabel*>(window_kit::IdName(window_kit::kOutOfDateLineId));
    ASSERT_NE(line, nullptr);
    send({L"S1", L"S2"}, true);
    EXPECT_EQ(page.list().GetItemCount(), 2);
    EXPECT_TRUE(line->isHidden());
    for (int refresh = 0; refresh < 2; ++refresh) send({}, false);
    EXPECT_EQ(page.list().GetItemCount(), 2);
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(line->text(), QString("The server did not answer: this list may be out of date."));
    SaveShot(page, "stop_limit_out_of_date");
    send({}, true);
    EXPECT_EQ(page.list().GetItemCount(), 0);
    EXPECT_TRUE(line->isHidden());
    SaveShot(page, "stop_limit_none");

    // The same while the page is out of sight (another tab): brought back, it shows the state of
    // the latest answer.
    page.hide();
    send({}, false);
    send({L"S3"}, true);
    page.show();
    EXPECT_EQ(page.list().GetItemCount(), 1);
    EXPECT_TRUE(line->isHidden());
}

// After a recovery of the order books (a link back, "Recover Order", the login) the lists of
// server state ask again: the stop-limit page, whose out-of-date line goes with the answer, and
// the approval window, whose working orders are the recovered books' and whose positions are
// asked again.
TEST_F(BookQtTest, ARecoveryHasTheServerStateListsAskAgain) {
    StopLimitPage page(host, world.executor, metrics, nullptr, nullptr, &world.Helper());
    page.CreatePage(QRect(0, 0, 760, 560));
    LocalOrderApprovalWizardFrm approval(host, world.executor, metrics);
    SetList(true, kOrderListWorking,
            {Order({.no = L"1003", .quantity = 3}), Order({.no = L"1004", .quantity = 1})});
    approval.SetOrderDetail(Order({.no = L"1005", .quantity = 2}), 0);
    ASSERT_EQ(approval.WorkingList().GetItemCount(), 2);
    auto failed = MakeApi<FakeStopAnswer>();
    failed->success = false;
    Send(page.handle(), WM_VEXA_STOP_ORDER_UPDATE, reinterpret_cast<WParam>(failed.Get()));
    const auto* line =
        page.list().findChild<QLabel*>(window_kit::IdName(window_kit::kOutOfDateLineId));
    ASSERT_NE(line, nullptr);
    ASSERT_FALSE(line->isHidden());

    world.agent->ClearCalls();
    SetList(true, kOrderListWorking, {Order({.no = L"1004", .quantity = 1})});  // 1003 filled
    world.executor.broadcastOrdersRecovered();
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return world.agent->CountCalls(L"queryStopOrders 335 ACC1','ACC2") == 1; }));
    EXPECT_EQ(approval.WorkingList().GetItemCount(), 1);
    EXPECT_EQ(world.agent->CountCalls(L"queryAssets"), 1);
    auto answer = MakeApi<FakeStopAnswer>();
    Send(page.handle(), WM_VEXA_STOP_ORDER_UPDATE, reinterpret_cast<WParam>(answer.Get()));
    EXPECT_TRUE(line->isHidden());
    EXPECT_EQ(page.list().GetItemCount(), 0);
}

// A stop order the gateway lists though it fired reads so in its row. What the page tells in
// answer to the server waits until that delivery has returned: a refused "Cancel" is told after
// the list that followed it, from the queue of boxes about events.
TEST_F(BookQtTest, StopLimitPageShowsAFiredStopAndTellsARefusedCancelAfterTheDelivery) {
    StopLimitPage page(host, world.executor, metrics, nullptr, nullptr, &world.Helper());
    page.CreatePage(QRect(0, 0, 760, 560));
    const auto send = [&](std::vector<std::pair<const wchar_t*, const wchar_t*>> stops) {
        auto answer = MakeApi<FakeStopAnswer>();
        for (const auto& [no, status] : stops) {
            auto s = MakeApi<FakeStopOrder>();
            s->no = no;
            s->status = status;
            answer->orders.emplace_back(s.Get());
        }
        Send(page.handle(), WM_VEXA_STOP_ORDER_UPDATE, reinterpret_cast<WParam>(answer.Get()));
    };
    send({{L"S1", L"SO"}, {L"S2", L"SP"}});
    ASSERT_EQ(page.list().GetItemCount(), 2);
    EXPECT_EQ(page.list().GetItemText(1, 0), L"HSIZ4 (Fired)");
    // The contract column widens to show the state whole.
    EXPECT_GT(page.list().GetColumnWidth(0),
              QFontMetrics(ToQFont(page.list().Style().fontFace, page.list().Style().fontHeight,
                                   page.list().Style().fontWeight))
                  .horizontalAdvance(QStringLiteral("HSIZ4 (Fired)")));
    SaveShot(page, "stop_limit_fired");

    const auto refused = RefusedStopWithdrawal(L"S1");
    world.Shown().clear();
    Send(page.handle(), WM_VEXA_ORDER_PLACED, reinterpret_cast<WParam>(refused.Get()));
    send({{L"S2", L"SP"}});
    EXPECT_TRUE(world.Shown().empty());
    EXPECT_EQ(RunQueuedBoxes(), 1);
    EXPECT_EQ(world.Shown(),
              std::vector<std::wstring>{L"This stop order no longer stands (it has fired or was "
                                        L"withdrawn): there is nothing to cancel."});
}

// One click on a stop order frames the clicked cell, and the page's "Cancel" pressed with the
// mouse (which takes the focus from the list) then withdraws that stop order.
TEST_F(BookQtTest, StopLimitPageCancelsTheStopOrderPickedWithOneClick) {
    StopLimitPage page(host, world.executor, metrics, nullptr, nullptr, &world.Helper());
    page.CreatePage(QRect(0, 0, 760, 560));
    auto answer = MakeApi<FakeStopAnswer>();
    for (const wchar_t* no : {L"S1", L"S2", L"S3"}) {
        auto s = MakeApi<FakeStopOrder>();
        s->no = no;
        answer->orders.emplace_back(s.Get());
    }
    Send(page.handle(), WM_VEXA_STOP_ORDER_UPDATE, reinterpret_cast<WParam>(answer.Get()));
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    CListCtrlEx& list = page.list();
    const QImage before = Grab(page);
    const Rect cell = list.GetCellRect(1, 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    SaveShot(page, "stop_limit_clicked");
    // The dotted frame along the top of the clicked cell.
    const QImage after = Grab(page);
    const QPoint top = list.viewport()->mapTo(&page, QPoint(cell.left + 1, cell.top + 1));
    int changed = 0;
    for (int x = top.x(); x < top.x() + (cell.right - cell.left) - 3; ++x)
        changed += after.pixelColor(x, top.y()) != before.pixelColor(x, top.y());
    EXPECT_GT(changed, (cell.right - cell.left) / 4);
    QTest::mouseClick(page.Button(1687), Qt::LeftButton);
    ASSERT_EQ(world.SentCount(), 1);
    EXPECT_EQ(world.SentOrders()[0]->orderNumber.value, std::optional<std::wstring>(L"S2"));
}

TEST_F(BookQtTest, StopLimitPageStepsByTheTypedContractsTickAndTypesCapitalsAndDigits) {
    world.local->priceStep = 5;
    world.agent->AddContract(L"HHIZ4", true)->priceStep = 2;
    StopLimitPage page(host, world.executor, metrics, nullptr, nullptr, &world.Helper());
    page.CreatePage(QRect(0, 0, 760, 560));
    page.show();
    QLineEdit* contract = page.Edit(1740);
    QLineEdit* trigger = page.Edit(1741);
    QLineEdit* quantity = page.Edit(1194);
    QLineEdit* markup = page.Edit(1195);

    // Codes are typed in capitals; a quantity takes digits only.
    QTest::keyClicks(contract, "hsiz4");
    EXPECT_EQ(contract->text(), "HSIZ4");
    QTest::keyClicks(quantity, "1a-2.");
    EXPECT_EQ(quantity->text(), "12");

    // The arrows step prices by the typed contract's tick, the quantity by one.
    trigger->setText("100");
    ASSERT_TRUE(ClickArrow(page, 1755, true));
    EXPECT_EQ(trigger->text(), "105");
    ASSERT_TRUE(ClickArrow(page, 1755, false));
    ASSERT_TRUE(ClickArrow(page, 1755, false));
    EXPECT_EQ(trigger->text(), "95");
    ASSERT_TRUE(ClickArrow(page, 1193, true));
    EXPECT_EQ(markup->text(), "5");
    ASSERT_TRUE(ClickArrow(page, 1196, true));
    EXPECT_EQ(quantity->text(), "13");

    // Another code, another tick; a code too short to look up steps nothing.
    contract->clear();
    QTest::keyClicks(contract, "hhiz4");
    ASSERT_TRUE(ClickArrow(page, 1755, true));
    EXPECT_EQ(trigger->text(), "97");
    QTest::keyClick(contract, Qt::Key_Backspace);
    ASSERT_TRUE(ClickArrow(page, 1755, true));
    EXPECT_EQ(trigger->text(), "97");

    // The wheel steps the field under it only while the user's setting is on.
    QTest::keyClicks(contract, "4");
    Wheel(trigger, true);
    EXPECT_EQ(trigger->text(), "97");
    host.userSettings.setMouseWheel(true);
    Wheel(trigger, true);
    EXPECT_EQ(trigger->text(), "99");
    Wheel(markup, false);
    EXPECT_EQ(markup->text(), "3");
    Wheel(quantity, false);
    EXPECT_EQ(quantity->text(), "12");
    SaveShot(page, "stop_limit_page_stepped");
}

// The page's two account boxes are upper case and sorted. What the user typed is what Enter, the
// filter and "Add" see, never a listed account that starts with it; leaving a box picks nothing.
TEST_F(BookQtTest, StopLimitAccountBoxesTakeWhatIsTypedInCapitals) {
    for (const wchar_t* id : kDrillAccounts)
        host.userSettings.getAccountQuickSearchTable().add(L"", id, L"");
    world.agent->AddAccount(L"AB12");
    StopLimitPage page(host, world.executor, metrics, nullptr, nullptr, &world.Helper());
    page.CreatePage(QRect(0, 0, 760, 560));
    for (int id : {1140, 1143}) {
        SCOPED_TRACE(id);
        ExpectAccountBox(*page.Combo(id), *page.Edit(1741), true);
    }
    EXPECT_EQ(world.Shown(), (std::vector<std::wstring>(2, L"Can not find account number")));

    // "acc1" is the account ACC1, in either box.
    auto answer = MakeApi<FakeStopAnswer>();
    for (auto [no, account] : {std::pair{L"S1", L"ACC1"}, std::pair{L"S2", L"ACC2"}}) {
        auto s = MakeApi<FakeStopOrder>();
        s->no = no;
        s->account = account;
        answer->orders.emplace_back(s.Get());
    }
    Send(page.handle(), WM_VEXA_STOP_ORDER_UPDATE, reinterpret_cast<WParam>(answer.Get()));
    world.Shown().clear();
    for (int id : {1140, 1143}) {
        TypeInto(*page.Combo(id), "acc1");
        QTest::keyClick(page.Combo(id)->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(page.Combo(id)->currentText(), "ACC1") << id;
    }
    EXPECT_TRUE(world.Shown().empty());
    EXPECT_EQ(page.list().GetItemCount(), 1);

    // "Add" takes the typed "AB1", an account nobody has, not the listed AB12.
    page.Edit(1740)->setText("HSIZ4");
    page.Edit(1741)->setText("120");
    page.Edit(1194)->setText("1");
    page.Edit(1195)->setText("2");
    TypeInto(*page.Combo(1140), "ab1");
    QTest::mouseClick(page.Button(1686), Qt::LeftButton);
    EXPECT_EQ(world.SentCount(), 0);

    // The headings over the list: "Condition" over the condition's columns, "Enter Order" over
    // the order's.
    auto* condition = page.findChild<QLabel*>("1738");
    auto* order = page.findChild<QLabel*>("1739");
    ASSERT_TRUE(condition && order);
    EXPECT_EQ(condition->text(), "Condition");
    EXPECT_EQ(order->text(), "Enter Order");
    const QWidget& list = page.list();
    for (QLabel* heading : {condition, order}) {
        EXPECT_TRUE(heading->isVisible());
        EXPECT_LE(heading->geometry().bottom(), list.geometry().top());
    }
    QHeaderView* header = page.list().GetHeader();
    const int firstOrderColumn =
        header->viewport()->mapTo(&page, QPoint(header->sectionViewportPosition(3), 0)).x();
    EXPECT_LT(condition->geometry().left(), order->geometry().left());
    EXPECT_NEAR(order->geometry().left(), firstOrderColumn, 8);
    SaveShot(page, "stop_limit_page_headings");
}

// The order panels' account edits type capitals where the caret stands: a lower-case account is
// that account, and the "A/C" filter finds its orders.
TEST_F(BookQtTest, OrderPanelAccountEditsTypeCapitalsWhereTheCaretStands) {
    for (bool local : {true, false}) {
        SCOPED_TRACE(local ? "local" : "foreign");
        OrderPanelPage panel(host, world.executor, metrics, local, true);
        panel.CreatePage(QRect(0, 0, 620, 520));
        SetList(local, kOrderListWorking,
                {Order({.no = L"1", .local = local}),
                 Order({.no = L"2", .account = L"ACC2", .local = local})});
        SetList(local, kOrderListPending, {});
        SetList(local, kOrderListFinished, {});
        Send(panel.handle(), WM_VEXA_ORDER_LIST_READY, local ? 1 : 0);
        ASSERT_EQ(panel.Page(0)->view().list().GetItemCount(), 2);
        QLineEdit* edit = panel.AccountEdit();
        EXPECT_EQ(edit->objectName(), local ? "1075" : "1062");
        const CaretSeen caret = DrillCaret(*edit);
        EXPECT_EQ(caret.text, "AXBC");
        EXPECT_EQ(caret.caret, 2);
        TypeInto(*edit, "acc2");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), "ACC2");
        EXPECT_TRUE(panel.Check(local ? 1076 : 1063)->isChecked());
        EXPECT_EQ(panel.Page(0)->view().list().GetItemCount(), 1);
    }
}

// A nick name saved in lower case, typed into any of the order book's account boxes and entered,
// is its account, though the boxes show what is typed in capitals.
TEST_F(BookQtTest, ALowerCaseNickNameTypedIntoAnAccountBoxIsItsAccount) {
    host.userSettings.getAccountQuickSearchTable().add(L"ann", L"ACC2", L"");
    StopLimitPage stop(host, world.executor, metrics, nullptr, nullptr, &world.Helper());
    stop.CreatePage(QRect(0, 0, 760, 560));
    OrderPanelPage local(host, world.executor, metrics, true, true);
    local.CreatePage(QRect(0, 0, 620, 520));
    OrderPanelPage foreign(host, world.executor, metrics, false, true);
    foreign.CreatePage(QRect(0, 0, 620, 520));
    LocalDoneOrderViewFrm done(host, world.executor, metrics);
    const std::pair<const char*, QLineEdit*> boxes[] = {
        {"stop-limit A/C", stop.Combo(1140)->lineEdit()},
        {"stop-limit filter", stop.Combo(1143)->lineEdit()},
        {"local panel", local.AccountEdit()},
        {"foreign panel", foreign.AccountEdit()},
        {"done view", done.AccountEdit()},
    };
    for (const auto& [name, edit] : boxes) {
        SCOPED_TRACE(name);
        TypeInto(*edit, "ann");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), "ACC2");
    }
    EXPECT_TRUE(world.Shown().empty());
}

TEST_F(BookQtTest, StopLimitAmendDialogStepsByTheConditionAndOrderContracts) {
    world.local->priceStep = 5;
    auto hhi = world.agent->AddContract(L"HHIZ4", true);
    hhi->priceStep = 2;
    hhi->tradable = true;
    StopLimitPage page(host, world.executor, metrics, nullptr, nullptr, &world.Helper());
    page.CreatePage(QRect(0, 0, 760, 560));
    auto stop = MakeApi<FakeStopOrder>();
    stop->no = L"S1";
    stop->orderContract = L"HHIZ4";
    stop->quantity = 3;
    auto answer = MakeApi<FakeStopAnswer>();
    answer->orders.emplace_back(stop.Get());
    Send(page.handle(), WM_VEXA_STOP_ORDER_UPDATE, reinterpret_cast<WParam>(answer.Get()));
    page.OpenAmendDialog(0);
    StopLimitAmendFrm* dialog = page.amendDialog();
    ASSERT_NE(dialog, nullptr);
    QLineEdit* trigger = dialog->Edit(1741);
    QLineEdit* price = dialog->Edit(1743);
    QLineEdit* quantity = dialog->Edit(1194);

    ASSERT_TRUE(ClickArrow(*dialog, 1755, true));
    EXPECT_EQ(trigger->text(), "105");  // HSIZ4 ticks by 5
    ASSERT_TRUE(ClickArrow(*dialog, 1756, false));
    EXPECT_EQ(price->text(), "97");  // HHIZ4 by 2
    ASSERT_TRUE(ClickArrow(*dialog, 1196, true));
    EXPECT_EQ(quantity->text(), "4");
    QTest::keyClicks(quantity, "x.");
    EXPECT_EQ(quantity->text(), "4");

    Wheel(price, true);
    EXPECT_EQ(price->text(), "97");
    host.userSettings.setMouseWheel(true);
    Wheel(price, true);
    Wheel(price, true);
    EXPECT_EQ(price->text(), "101");
    Wheel(trigger, false);
    EXPECT_EQ(trigger->text(), "100");
    Wheel(quantity, true);
    EXPECT_EQ(quantity->text(), "5");

    // "Change" sends what the steppers made.
    QTest::mouseClick(dialog->Button(1758), Qt::LeftButton);
    ASSERT_EQ(world.SentCount(), 1) << (world.Shown().empty() ? L"" : world.Shown().back());
    const auto sent = world.SentOrders()[0];
    EXPECT_EQ(sent->stopPrice, 100.0);
    EXPECT_EQ(sent->price, 101.0);
    EXPECT_EQ(sent->quantity, 5u);
}

// The stop order's row double-clicked opens the stay-on-top amend window; its "Change" asks
// "Are you sure?" in a box owned by that window (a box of no owner, or of the main window, opens
// behind it), and "Yes" in that box sends the change.
TEST_F(BookQtTest, TheStopLimitAmendWindowOwnsItsQuestion) {
    StopLimitPage page(host, world.executor, metrics, nullptr, nullptr, &world.Helper());
    StopLimitAmendFrm* dialog = OpenAmendWindowOfOneStop(page);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    ASSERT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The page's window keeps the focus, as a window manager that focuses by the pointer (twm)
    // can leave it while the user clicks in the amend window.
    window_kit::FollowUserInput(TestApp());  // as the program does
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));

    PlainMessageBoxes plain;
    SystemBoxPresenter boxes(&plain);
    struct Restore {
        UserMessagePresenter* previous;
        ~Restore() { SetUserMessagePresenter(previous); }
    } restore{SetUserMessagePresenter(&boxes)};
    const AskedBox seen = PressAndAnswer(*dialog->Button(1758), [](QWidget& box) {
        return box.findChild<QAbstractButton*>(QString::number(SystemConfirmFrm::kYesButton));
    });
    ASSERT_TRUE(seen.answered);
    EXPECT_EQ(seen.owner, dialog->windowHandle());
    EXPECT_EQ(world.SentCount(), 1);
    EXPECT_FALSE(dialog->isVisible());
}

// "abc" as the amend window's price: "Change" tells "Please enter number for price." alone,
// sends nothing, and the window stays open with the trader's edit. A change sent hides the
// window, and it opens again where the user left it.
TEST_F(BookQtTest, TheStopLimitAmendWindowKeepsARefusedEditAndItsPlace) {
    StopLimitPage page(host, world.executor, metrics, nullptr, nullptr, &world.Helper());
    StopLimitAmendFrm* dialog = OpenAmendWindowOfOneStop(page);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const QPoint left = DragAside(*dialog);

    QLineEdit* price = dialog->Edit(1743);
    price->clear();
    QTest::keyClicks(price, "abc");
    world.Shown().clear();
    QTest::mouseClick(dialog->Button(1758), Qt::LeftButton);
    EXPECT_EQ(world.Shown(), std::vector<std::wstring>{L"Please enter number for price."});
    EXPECT_EQ(world.SentCount(), 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(price->text(), "abc");

    price->setText("99");
    QTest::mouseClick(dialog->Button(1758), Qt::LeftButton);
    EXPECT_EQ(world.SentCount(), 1);
    ASSERT_FALSE(dialog->isVisible());
    ASSERT_EQ(DoubleClickTheStop(page), dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->pos(), left);
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_Moved));  // the place went out as the program's
}

// The amend window is made once and shown again for the next stop: moved by the user and
// closed by its close box, it opens again where he left it. The place goes to the window
// manager as the program's own (without it a window manager places a window shown again anew),
// and, not being a transient of the whole program, it comes in front of the others on a click.
TEST_F(BookQtTest, TheStopLimitAmendWindowOpensAgainWhereItWasLeft) {
    StopLimitPage page(host, world.executor, metrics, nullptr, nullptr, &world.Helper());
    StopLimitAmendFrm* dialog = OpenAmendWindowOfOneStop(page);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_FALSE(TransientForTheProgram(*dialog));
    EXPECT_FALSE(dialog->testAttribute(Qt::WA_Moved));  // the window manager placed it

    const QPoint left = DragAside(*dialog);
    dialog->windowHandle()->close();  // its close box
    ASSERT_FALSE(dialog->isVisible());
    ASSERT_EQ(DoubleClickTheStop(page), dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->pos(), left);
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_Moved));
}

}  // namespace
}  // namespace vexa_test
