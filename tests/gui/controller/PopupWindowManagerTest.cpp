/*
 * Drives the popup window manager against recording fakes and checks limits, reuse of closed
 * windows, cascading, saving and restoring layouts, close reports, order notices held back behind
 * prompts, trading rights and information windows. The fixture plugs makers and a fake main view
 * into the manager; a test then calls the manager and reads back what the fakes and the message
 * presenter recorded. Windows are found by their index in a maker's list, which is the order they
 * were made in. The tests of held notices also need a running event loop, because those notices
 * appear from it.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QDialog>
#include <QTest>
#include <QTimer>

#include "Fakes.h"
#include "PopupFakes.h"
#include "QtTestApp.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/PopupWindowManager.h"
#include "gui/settings/UserSettings.h"
#include "tests/gui/kit/ApiFakes.h"

namespace vexa_test {
namespace {

class FakeMainView final : public MainViewAnchor {
public:
    // The corner (100, 200) is where cascades start from, so the first step lands at (115, 215).
    WindowRect rect{100, 200, 1124, 970};
    WindowRect quickOpen{300, 20, 360, 50};
    WindowRect GetWindowRect() const override { return rect; }
    WindowRect GetControlRect(int id) const override {
        // An id other than the quick-open button gets an empty rectangle.
        return id == kQuickOpenButton ? quickOpen : WindowRect{};
    }
    QWidget* widget() override { return nullptr; }
};

// A commodity with a contract-information page.
class InfoCommodity final : public qmx::ZqSharedObjectImplT<api::ICommodity> {
public:
    // While this is unset the commodity has no information page, and no window may open for it.
    std::optional<std::int32_t> pageId;
    api::OptionalText getProductCode() const override { return {}; }
    int getExchange(qmx::ZqSharedPtrT<api::IExchange>*) const override { return api::kErrNotReady; }
    api::OptionalValue<bool> getIsLocal() const override { return {}; }
    api::OptionalText getName(std::int32_t language) const override {
        // The name depends on the language, so the page title shows which language was asked for.
        return {language == 0 ? L"Mini Gold" : L"Gold (zh)", 1};
    }
    api::OptionalValue<std::int32_t> getMultiplier() const override { return {}; }
    api::OptionalValue<std::int32_t> getLotSize() const override { return {}; }
    api::OptionalValue<double> getRate() const override { return {}; }
    api::OptionalText getRateLabel() const override { return {}; }
    api::OptionalValue<std::int32_t> getStrikeDecimals() const override { return {}; }
    api::OptionalValue<std::int32_t> getContractInfoValue() const override { return Opt(pageId); }
    api::OptionalValue<double> getValuePerPoint() const override { return {}; }
};

qmx::ZqSharedPtrT<api::IOrderDetail> OrderNo(const std::wstring& number) {
    // Each call makes a new object, so two orders with the same number are different objects.
    // Tests that show A1 twice thereby prove that notices are matched by number and not by
    // pointer.
    auto order = MakeApi<FakeApiOrder>();
    order->orderNumber = number;
    return As<api::IOrderDetail>(order);
}

class Popups : public ::testing::Test {
protected:
    Popups() {
        auto& m = popups.makers();
        // std::ref is needed because std::function would otherwise copy the maker, and the windows
        // would collect in a list the test never sees. The makers are declared below popups, but
        // this body runs after all members are built, so the references are valid.
        m.priceDepth5 = std::ref(depths);
        m.orderPlace = std::ref(tickets);
        m.fastTrade = std::ref(fast);
        m.accumTrade = std::ref(accum);
        m.quickTrade = std::ref(quick);
        m.marginTable = std::ref(marginTables);
        m.marginCalculator = std::ref(calculators);
        m.orderDoneWizard = std::ref(notices);
        m.orderAmend = std::ref(amends);
        m.approvalWizard = std::ref(approvals);
        m.intradayTick = std::ref(ticks);
        m.watchDog = std::ref(watchDogs);
        m.navigator = std::ref(navigators);
        // This maker receives the page as an argument, which the maker template's call operator
        // does not take, so it is written out here and keeps its windows in infos.
        m.contractInfo = [this](const ContractInfoPage& page) {
            auto window = std::make_shared<FakeContractInfo>();
            window->page = page;
            infos.push_back(window);
            return window;
        };
        popups.setMainView(&view);
    }
    // Opens `n` depth windows (or tickets) and keeps them open.
    void OpenDepths(int n) {
        for (int i = 0; i < n; ++i) {
            std::shared_ptr<IPriceDepth5Frm> window;
            // A failed ASSERT leaves only this helper, not the calling test. The local pointer
            // ends with each round; the window lives on in the manager and in depths.
            ASSERT_TRUE(popups.showPriceDepth5Frm(window));
        }
    }

    ScopedPresenter messages;
    UserSettings settings;
    // settings must stay declared above this member, because the manager is built from it and
    // later reads changes the tests make to it.
    PopupWindowManager popups{settings};
    FakeMainView view;
    Made<FakeDepth> depths;
    Made<FakeTicket> tickets;
    Made<FakeFastTrade> fast;
    Made<FakeAccumTrade> accum;
    Made<FakeQuickTrade> quick;
    Made<FakeMarginTable> marginTables;
    Made<FakeMarginCalculator> calculators;
    Made<FakeDoneNotice> notices;
    Made<FakeAmend> amends;
    Made<FakeApproval> approvals;
    Made<FakeTicks> ticks;
    Made<FakeWatchDog> watchDogs;
    Made<FakeNavigator> navigators;
    std::vector<std::shared_ptr<FakeContractInfo>> infos;
};

// ---- limits

struct LimitCase {
    const char* kind;
    // Number of opens that must succeed; the next one must fail.
    std::size_t limit;
    std::wstring message;
    std::function<bool(PopupWindowManager&)> open;
};

TEST_F(Popups, EachKindStopsAtItsLimitWithItsMessageAndMakesNothingMore) {
    const LimitCase cases[] = {
        {"depth", 10, L"The maximum window is 10",
         [](PopupWindowManager& p) {
             std::shared_ptr<IPriceDepth5Frm> w;
             return p.showPriceDepth5Frm(w);
         }},
        {"ticket", 5, L"The maximum window is 5",
         [](PopupWindowManager& p) {
             std::shared_ptr<IOrderPlaceFrm> w;
             return p.showOrderPlaceFrm(w);
         }},
        {"fast trade", 4, L"The maximum window is 4",
         [](PopupWindowManager& p) { return p.showFastTradeFrm(); }},
        {"accumulate trade", 4, L"The maximum window is 4",
         [](PopupWindowManager& p) { return p.showAccumTradeFrm(); }},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // The cases share one presenter, so the message of the previous kind has to go before the
        // silent opens are checked.
        messages.presenter.shown.clear();
        for (std::size_t i = 0; i < c.limit; ++i) ASSERT_TRUE(c.open(popups));
        EXPECT_TRUE(messages.presenter.shown.empty());
        EXPECT_FALSE(c.open(popups));
        // Comparing the whole list also proves that the refused call gave one message and not
        // several.
        EXPECT_EQ(messages.presenter.shown, std::vector<std::wstring>{c.message});
    }
    // Sizes equal to the limits show that the refused calls did not make a window and then throw
    // it away.
    EXPECT_EQ(depths.windows.size(), 10u);
    EXPECT_EQ(tickets.windows.size(), 5u);
    EXPECT_EQ(fast.windows.size(), 4u);
    EXPECT_EQ(accum.windows.size(), 4u);
    // The open operation itself says nothing at the limit.
    std::shared_ptr<IFastTradeFrm> extra;
    messages.presenter.shown.clear();
    EXPECT_FALSE(popups.openFastTradeFrm(extra));
    EXPECT_TRUE(messages.presenter.shown.empty());
}

TEST_F(Popups, AClosedDepthWindowIsReusedAtTheLimitWithoutAMessage) {
    OpenDepths(10);
    // All ten places are taken, so the next open can only succeed by using this window again.
    depths.windows[3]->Close();
    std::shared_ptr<IPriceDepth5Frm> window;
    ASSERT_TRUE(popups.showPriceDepth5Frm(window));
    // The same object comes back and the maker's list stays at ten, which tells reuse from making
    // a replacement.
    EXPECT_EQ(window, depths.windows[3]);
    EXPECT_FALSE(depths.windows[3]->closed);
    EXPECT_EQ(depths.windows.size(), 10u);
    EXPECT_TRUE(messages.presenter.shown.empty());
}

TEST_F(Popups, WithoutAMakerNothingOpensAndNothingIsSaid) {
    // Shares the settings with the fixture's manager but has no makers and no main view. The calls
    // without a result are here to show that an empty maker is tested for and not called, as
    // calling it would throw.
    PopupWindowManager bare(settings);
    std::shared_ptr<IPriceDepth5Frm> depth;
    std::shared_ptr<IOrderPlaceFrm> ticket;
    EXPECT_FALSE(bare.showPriceDepth5Frm(depth));
    EXPECT_FALSE(bare.showOrderPlaceFrm(ticket));
    EXPECT_FALSE(bare.showFastTradeFrm());
    bare.showQuickTradeFrm();
    bare.showMarginTableFrm();
    bare.showNavigatorFrm(true);
    EXPECT_FALSE(bare.showIntradayTickFrm(L"HSIZ4"));
    EXPECT_TRUE(bare.depthWindows().empty());
    EXPECT_TRUE(messages.presenter.shown.empty());
}

// ---- cascade

TEST_F(Popups, AReusedWindowThatNeverHadAPlaceCascadesPastOpenWindowsOfItsKind) {
    // Main view corner (100, 200); another depth window stands open at +15, +15.
    OpenDepths(2);
    // Takes the first cascade step: 100 + 15 and 200 + 15.
    depths.windows[0]->MoveWindow(115, 215);
    depths.windows[1]->Close();
    // Parked far from any step, so that landing on one proves the reopening moved it.
    depths.windows[1]->MoveWindow(500, 500);
    std::shared_ptr<IPriceDepth5Frm> window;
    ASSERT_TRUE(popups.showPriceDepth5Frm(window));
    EXPECT_EQ(window, depths.windows[1]);
    // The step at (115, 215) is taken by window 0, so the window goes to the second: 100 + 2 * 15
    // = 130 and 200 + 2 * 15 = 230.
    EXPECT_EQ(depths.windows[1]->rect.left, 130);
    EXPECT_EQ(depths.windows[1]->rect.top, 230);
    EXPECT_EQ(depths.windows[1]->rect.right - depths.windows[1]->rect.left, 200);  // size kept
}

TEST_F(Popups, ClosedWindowsDoNotBlockACascadePositionAndPlacedWindowsKeepTheirs) {
    OpenDepths(4);
    // The one window left open stands away from the steps, so it has no influence on the places
    // below.
    depths.windows[0]->MoveWindow(500, 500);
    depths.windows[1]->MoveWindow(300, 300);
    depths.windows[1]->Close();
    depths.windows[2]->MoveWindow(115, 215);
    depths.windows[2]->Close();
    // Must be set by hand, since MoveWindow alone does not mark the fake as placed.
    depths.windows[3]->needsPlacement = false;  // had a saved position
    depths.windows[3]->MoveWindow(40, 50);
    depths.windows[3]->Close();

    std::shared_ptr<IPriceDepth5Frm> window;
    ASSERT_TRUE(popups.showPriceDepth5Frm(window));
    // The closed window with the lowest index is taken first, so the three opens return windows 1,
    // 2 and 3 in turn.
    EXPECT_EQ(window, depths.windows[1]);
    EXPECT_EQ(depths.windows[1]->rect.left, 115);  // the closed window there does not count
    EXPECT_EQ(depths.windows[1]->rect.top, 215);
    // The reopened window counts itself: standing on the first step, it moves one further.
    ASSERT_TRUE(popups.showPriceDepth5Frm(window));
    EXPECT_EQ(window, depths.windows[2]);
    EXPECT_EQ(depths.windows[2]->rect.left, 130);
    EXPECT_EQ(depths.windows[2]->rect.top, 230);
    ASSERT_TRUE(popups.showPriceDepth5Frm(window));
    // Reopened without a cascade, because it does not ask for placement.
    EXPECT_EQ(window, depths.windows[3]);
    EXPECT_EQ(depths.windows[3]->rect.left, 40);
    EXPECT_EQ(depths.windows[3]->rect.top, 50);
}

TEST_F(Popups, TicketsCascadeAmongTicketsOnly) {
    OpenDepths(1);
    depths.windows[0]->MoveWindow(115, 215);  // a depth window does not block a ticket
    std::shared_ptr<IOrderPlaceFrm> ticket;
    ASSERT_TRUE(popups.showOrderPlaceFrm(ticket));
    // Reopening the same ticket is what brings the cascade in. It lands on the first step, (115,
    // 215), although the depth window stands exactly there.
    tickets.windows[0]->Close();
    ASSERT_TRUE(popups.showOrderPlaceFrm(ticket));
    EXPECT_EQ(tickets.windows[0]->rect.left, 115);
    EXPECT_EQ(tickets.windows[0]->rect.top, 215);
}

// ---- restore

TEST_F(Popups, RestoreRecreatesTheValidRecordsOfTheLayoutInOrderAndSkipsTheRest) {
    WindowLayout& layout = settings.getWindowLayout();
    // Gives each record its own left edge, so a record that reached the wrong window would show in
    // the checks.
    auto record = [](int left, const wchar_t* contract) {
        SavedWindowRecord r;
        r.valid = true;
        r.rect = {left, 10, left + 300, 210};
        r.contract = contract;
        return r;
    };
    layout.setPriceDepthRecord(0, record(10, L"HSIZ4"));
    layout.setPriceDepthRecord(2, record(30, L"MHIZ4"));
    // Leaves a gap between slots 0 and 2. Restoring has to go on past it, so the second depth
    // window comes from slot 2.
    layout.clearPriceDepthRecord(1);
    layout.setFastTradeRecord(1, record(40, L"HHIZ4"));
    layout.setPlaceOrderRecord(0, record(50, L"HSIZ4"));
    layout.setMarginTableRecord(record(60, L""));
    layout.setQuickTradeRecord(record(70, L"HSIZ4"));

    popups.restoreWindows();

    ASSERT_EQ(depths.windows.size(), 2u);
    EXPECT_EQ(depths.windows[0]->applied->contract, L"HSIZ4");
    EXPECT_EQ(depths.windows[1]->applied->contract, L"MHIZ4");
    EXPECT_EQ(depths.windows[1]->rect.left, 30);
    for (const auto& w : depths.windows) {
        EXPECT_FALSE(w->closed);
        // Restored windows must end up open, shown normally and raised, just as if the user had
        // opened them.
        EXPECT_EQ(w->lastShow(), kSwShowNormal);
        EXPECT_GE(w->onTop, 1);
    }
    ASSERT_EQ(fast.windows.size(), 1u);
    EXPECT_EQ(fast.windows[0]->restored->contract, L"HHIZ4");
    // No record was stored for this kind, so no window may be made. The same goes for the
    // calculator below.
    EXPECT_TRUE(accum.windows.empty());
    ASSERT_EQ(tickets.windows.size(), 1u);
    EXPECT_EQ(tickets.windows[0]->applied->rect.left, 50);
    ASSERT_EQ(marginTables.windows.size(), 1u);
    EXPECT_FALSE(marginTables.windows[0]->closed);
    EXPECT_EQ(marginTables.windows[0]->rect.left, 60);
    EXPECT_TRUE(calculators.windows.empty());
    ASSERT_EQ(quick.windows.size(), 1u);
    EXPECT_EQ(quick.windows[0]->restored->contract, L"HSIZ4");
    EXPECT_EQ(popups.quickTrade(), quick.windows[0]);
    EXPECT_TRUE(messages.presenter.shown.empty());

    // A reused ticket whose saved position was applied keeps it.
    tickets.windows[0]->Close();
    std::shared_ptr<IOrderPlaceFrm> ticket;
    ASSERT_TRUE(popups.showOrderPlaceFrm(ticket));
    // Still the saved left edge of 50; a cascade would have put it at 115.
    EXPECT_EQ(tickets.windows[0]->rect.left, 50);
}

// ---- exit

TEST_F(Popups, SaveLayoutRecordsOpenWindowsClearsClosedOnesAndEndsThemAll) {
    WindowLayout& layout = settings.getWindowLayout();
    SavedWindowRecord old;
    old.valid = true;
    old.contract = L"OLD";
    // Stale records go into the slots first, so that a slot the save clears can be told from one
    // it never touches.
    for (int i = 0; i < WindowLayout::kPriceDepthSlots; ++i) layout.setPriceDepthRecord(i, old);
    for (int i = 0; i < WindowLayout::kFastTradeSlots; ++i) layout.setFastTradeRecord(i, old);
    layout.setMarginTableRecord(old);

    OpenDepths(3);
    for (int i = 0; i < 3; ++i) {
        depths.windows[i]->layout.valid = true;
        depths.windows[i]->layout.contract = L"D" + std::to_wstring(i);
    }
    // Closed but still held by the manager for reuse. Its slot has to be cleared, or the window
    // would come back at the next start.
    depths.windows[1]->Close();
    ASSERT_TRUE(popups.showFastTradeFrm());
    ASSERT_TRUE(popups.showFastTradeFrm());
    for (auto& w : fast.windows) {
        w->layout.valid = true;
        w->layout.contract = L"F";
    }
    popups.showMarginTableFrm();
    // Set directly, as the fake has no close call. The stale record stored above must disappear
    // for it.
    marginTables.windows[0]->closed = true;  // opened, then closed by the user

    popups.saveLayout(layout);

    SavedWindowRecord r;
    EXPECT_TRUE(layout.getPriceDepthRecord(0, r));
    EXPECT_EQ(r.contract, L"D0");
    // Slots follow the position in the window list: the closed window clears slot 1, and D2 stays
    // in slot 2 and does not move up.
    EXPECT_FALSE(layout.getPriceDepthRecord(1, r));
    EXPECT_TRUE(layout.getPriceDepthRecord(2, r));
    EXPECT_EQ(r.contract, L"D2");
    for (int i = 3; i < WindowLayout::kPriceDepthSlots; ++i) {
        // Depth slots without a window keep what they held. With three windows, slots 3 and up
        // still say OLD.
        EXPECT_TRUE(layout.getPriceDepthRecord(i, r)) << i;
        EXPECT_EQ(r.contract, L"OLD");
    }
    EXPECT_TRUE(layout.getFastTradeRecord(0, r));
    EXPECT_TRUE(layout.getFastTradeRecord(1, r));
    // Fast trade differs from depth here: slots beyond the two open windows are cleared, not kept.
    EXPECT_FALSE(layout.getFastTradeRecord(2, r));
    EXPECT_FALSE(layout.getFastTradeRecord(3, r));
    EXPECT_FALSE(layout.getMarginTableRecord(r));
    // Neither stored before nor opened, so the save must not invent a record.
    EXPECT_FALSE(layout.getQuickTradeRecord(r));

    for (const auto& w : depths.windows) {
        // The loop includes window 1, which was closed: it too is shut down and destroyed, once
        // each.
        EXPECT_EQ(w->shutdowns, 1);
        EXPECT_EQ(w->destroyed, 1);
    }
    for (const auto& w : fast.windows) EXPECT_EQ(w->destroyed, 1);
    // The manager lets go of its windows after ending them; the makers still hold them for the
    // checks above.
    EXPECT_TRUE(popups.depthWindows().empty());
    EXPECT_TRUE(popups.fastTradeWindows().empty());
}

// ---- windows that report closing

TEST_F(Popups, AClosedNoticeDropsAndDestroysItsWindowOnceAndAStrangeHandleChangesNothing) {
    ASSERT_TRUE(popups.showFastTradeFrm());
    ASSERT_TRUE(popups.showFastTradeFrm());
    auto& first = *fast.windows[0];
    // The window reports its closing again while it is being destroyed.
    first.onDestroy = [&] { popups.onFastTradeClosed(first.handle); };

    // A handle that belongs to no window made here.
    popups.onFastTradeClosed(424242);
    EXPECT_EQ(popups.fastTradeWindows().size(), 2u);

    popups.onFastTradeClosed(first.handle);
    EXPECT_EQ(first.destroyed, 1);
    ASSERT_EQ(popups.fastTradeWindows().size(), 1u);
    // The remaining window is the other one, so the handle decided which was dropped and not its
    // position.
    EXPECT_EQ(popups.fastTradeWindows().front(), fast.windows[1]);
    EXPECT_TRUE(popups.showFastTradeFrm());  // room again
}

TEST_F(Popups, AQuickTradeNoticeMustCarryItsOwnHandle) {
    popups.showQuickTradeFrm();
    ASSERT_EQ(quick.windows.size(), 1u);
    // Adding one gives a handle that no quick trade window has, as only one was made. The manager
    // must keep its window.
    popups.onQuickTradeClosed(quick.windows[0]->handle + 1);
    EXPECT_EQ(popups.quickTrade(), quick.windows[0]);
    popups.onQuickTradeClosed(quick.windows[0]->handle);
    // Dropping the pointer and destroying the window go together: a matching handle does both.
    EXPECT_EQ(popups.quickTrade(), nullptr);
    EXPECT_EQ(quick.windows[0]->destroyed, 1);
}

// ---- done-order notices

TEST_F(Popups, DoneNoticesArePerOrderOrTheSharedStartUpNotice) {
    popups.createStartupWindows();
    ASSERT_EQ(notices.windows.size(), 1u);
    auto startup = notices.windows[0];
    EXPECT_TRUE(startup->persistent);
    // Made ahead of time but not shown until an order from the done lists needs it.
    EXPECT_TRUE(startup->shows.empty());

    // Per order: one notice per order number, refilled when the order comes again.
    EXPECT_TRUE(popups.showOrderDoneWizardFrm(OrderNo(L"A1"), true, false));
    EXPECT_TRUE(popups.showOrderDoneWizardFrm(OrderNo(L"A1"), true, false));
    // The start-up notice and one for A1: the second A1 found its notice by number and was shown
    // again in it.
    ASSERT_EQ(notices.windows.size(), 2u);
    EXPECT_EQ(notices.windows[1]->shows.size(), 2u);
    EXPECT_EQ(notices.windows[1]->lastShow(), kSwShowNormal);

    // From the done lists: the start-up notice shows whatever order came last.
    popups.setPopupShowCommand(kSwHide);
    EXPECT_TRUE(popups.showOrderDoneWizardFrm(OrderNo(L"B1"), false, false));
    EXPECT_TRUE(popups.showOrderDoneWizardFrm(OrderNo(L"B2"), false, false));
    EXPECT_EQ(startup->shownOrder, L"B2");
    EXPECT_EQ(startup->lastShow(), kSwHide);
    // B1 and B2 made no windows of their own; B2 simply replaced B1 in the shared notice.
    EXPECT_EQ(notices.windows.size(), 2u);
    // With the last argument true the call is refused and returns false.
    EXPECT_FALSE(popups.showOrderDoneWizardFrm(OrderNo(L"C1"), false, true));

    // The SMS result goes to the notice of its order.
    popups.routeSmsResult(OrderNo(L"A1"), L"sent", true);
    EXPECT_EQ(notices.windows[1]->sms.size(), 1u);
    EXPECT_TRUE(startup->sms.empty());
    // B2 is the order in the shared notice now, so the result goes there.
    popups.routeSmsResult(OrderNo(L"B2"), L"failed", false);
    EXPECT_EQ(startup->sms.size(), 1u);
}

// Fills that come while the idle prompt or the lock is up are not lost: their notices wait
// hidden and show once the trader is back ("Continue" or the unlock), in the order they came,
// each once, and a notice of an order that came again shows its latest fill in its first place.
TEST_F(Popups, NoticesBehindTheIdlePromptAndLockShowAfterItInTheOrderTheyCame) {
    TestApp();  // the held notices are shown from its event loop
    std::vector<std::wstring> screen;
    popups.createStartupWindows();
    // Starts the holding before the first fill arrives; the matching release comes at the unlock
    // below.
    window_kit::HoldBoxesWhileAway();
    popups.setPopupShowCommand(kSwHide);  // the prompt
    const auto fill = [&](const wchar_t* number) {
        EXPECT_TRUE(popups.showOrderDoneWizardFrm(OrderNo(number), true, false));
        // The log can only be attached after the call, because the notice is made inside it. A new
        // notice's first show is therefore missing from the log, and lastShow has to be checked
        // for it.
        for (const auto& notice : notices.windows) notice->screenLog = &screen;
    };
    fill(L"A1");
    fill(L"B1");
    // Repeating the hide while notices wait must neither show nor lose them.
    popups.setPopupShowCommand(kSwHide);  // the lock: still hidden
    fill(L"C1");
    // A1 comes a second time but keeps its place at the front, so the final order is A1, B1, C1
    // and not B1, C1, A1.
    fill(L"A1");
    EXPECT_TRUE(screen.empty());
    ASSERT_EQ(notices.windows.size(), 4u);  // the start-up notice and one per order
    for (std::size_t i = 1; i < notices.windows.size(); ++i)
        EXPECT_EQ(notices.windows[i]->lastShow(), kSwHide);

    // The boxes are released first and the show command follows; nothing may appear inside either
    // call.
    window_kit::ReleaseHeldQuestions();  // the unlock
    popups.setPopupShowCommand(kSwShow);
    EXPECT_TRUE(screen.empty());  // after the unlock's handler has returned
    // Polls while the event loop runs, for up to five seconds, since the notices are shown from
    // that loop.
    QTRY_COMPARE_WITH_TIMEOUT(screen.size(), std::size_t{3}, 5000);
    // Each entry is the order number followed by the show command set above. One entry per order
    // shows that the second A1 did not cause a second show.
    EXPECT_EQ(screen, (std::vector<std::wstring>{L"A1 5", L"B1 5", L"C1 5"}));
    // Shown apart, each a cascade step past those already on the screen.
    EXPECT_NE(notices.windows[1]->GetWindowRect().left, notices.windows[2]->GetWindowRect().left);
    popups.setPopupShowCommand(kSwShow);  // the next second's tick shows nothing again
    EXPECT_EQ(screen.size(), 3u);
    fill(L"D1");  // a live fill again shows at once
    // Checked on the window and not in the log, since D1 got its log only after this show.
    EXPECT_EQ(notices.windows.back()->lastShow(), kSwShow);
}

// A fill's notice never opens over an open question: one that comes while a box is on the screen,
// new or already shown for an earlier fill, waits hidden and shows once the box is answered, in
// the order they came.
TEST_F(Popups, NoticesOfFillsWhileAQuestionIsOpenShowOnceItIsAnswered) {
    TestApp();  // the question's own loop, and the held notices shown from the event loop
    std::vector<std::wstring> screen;
    popups.createStartupWindows();
    popups.setPopupShowCommand(kSwShow);
    const auto fill = [&](const wchar_t* number) {
        EXPECT_TRUE(popups.showOrderDoneWizardFrm(OrderNo(number), true, false));
        for (const auto& notice : notices.windows) notice->screenLog = &screen;
    };
    // B1's first show comes before its log is attached, so the log is still empty when the
    // question opens.
    fill(L"B1");                            // on the screen before the question
    ASSERT_EQ(notices.windows.size(), 2u);  // the start-up notice and B1's
    ASSERT_EQ(notices.windows[1]->lastShow(), kSwShow);

    // Takes out the scripted runner so that the question runs a real modal loop, and keeps it to
    // be put back. Nothing before that may leave the test early, or later tests would run without
    // the scripted runner.
    window_kit::DialogRunner* scripted = window_kit::SetDialogRunner(nullptr);
    QDialog question;
    question.resize(200, 80);
    std::vector<std::wstring> whileAsked;
    bool b1HiddenWhileAsked = false;
    // Fires only once an event loop runs, which is the question's own, so both fills arrive while
    // it is open. With the question as context, the timer cannot fire after the dialog is gone.
    QTimer::singleShot(0, &question, [&] {
        fill(L"A1");
        fill(L"B1");
        // Leaves 50 ms of running loop in which a notice shown too early would reach the log
        // before the snapshot.
        QTimer::singleShot(50, &question, [&] {
            whileAsked = screen;
            // B1 was on the screen already; its new fill must take it off again until the question
            // is answered.
            b1HiddenWhileAsked = notices.windows[1]->lastShow() == kSwHide;
            question.accept();
        });
    });
    // Returns only after the inner timer has accepted the question, so the captured locals are
    // filled by then.
    EXPECT_EQ(window_kit::RunModal(question), QDialog::Accepted);
    window_kit::SetDialogRunner(scripted);
    EXPECT_EQ(whileAsked, std::vector<std::wstring>{});
    EXPECT_TRUE(b1HiddenWhileAsked);
    QTRY_COMPARE_WITH_TIMEOUT(screen.size(), std::size_t{2}, 5000);
    // The order is that of the fills during the question, so A1 precedes B1 even though B1 was on
    // the screen earlier.
    EXPECT_EQ(screen, (std::vector<std::wstring>{L"A1 5", L"B1 5"}));
    // No entry may stay behind in the held list after its notice was shown.
    EXPECT_EQ(window_kit::HeldQuestionCount(), 0u);
}

// A notice that opens while others are on the screen opens a cascade step past them, never on
// top of one (a second fill's notice would hide the first); one that is already shown stays
// where it is, and with none shown a notice opens where it would.
TEST_F(Popups, ANoticeOpensPastTheNoticesOnTheScreen) {
    popups.createStartupWindows();
    ASSERT_TRUE(popups.showOrderDoneWizardFrm(OrderNo(L"A1"), true, false));
    ASSERT_EQ(notices.windows.size(), 2u);
    auto first = notices.windows[1];
    EXPECT_EQ(first->rect.left, 0);  // untouched: the first notice opens where it would
    // Moved by hand to a place of its own, which shows that the next notice is placed from where
    // this one stands now and not from the main view's corner.
    first->MoveWindow(400, 300);
    ASSERT_TRUE(popups.showOrderDoneWizardFrm(OrderNo(L"A2"), true, false));
    ASSERT_TRUE(popups.showOrderDoneWizardFrm(OrderNo(L"A3"), true, false));
    ASSERT_EQ(notices.windows.size(), 4u);
    EXPECT_EQ(notices.windows[2]->rect.left, 400 + kCascadeStep);
    EXPECT_EQ(notices.windows[2]->rect.top, 300 + kCascadeStep);
    // A3 finds A1's place and the first step past it both taken, so it goes two steps out.
    EXPECT_EQ(notices.windows[3]->rect.left, 400 + 2 * kCascadeStep);
    EXPECT_EQ(notices.windows[3]->rect.top, 300 + 2 * kCascadeStep);
    // The first order again: its notice is shown and stays.
    ASSERT_TRUE(popups.showOrderDoneWizardFrm(OrderNo(L"A1"), true, false));
    // A1's notice is on the screen already, so filling it again must not cascade it past the other
    // two.
    EXPECT_EQ(first->rect.left, 400);
    EXPECT_EQ(first->rect.top, 300);
}

// ---- rights

TEST_F(Popups, AmendAndApprovalOpenOnlyWithTheRightOfTheirMarket) {
    const auto order = OrderNo(L"A1");
    ProfileRights rights;
    rights.foreignTrading = true;
    popups.setRights(rights);
    // With the foreign right alone, an amend for the local market (first argument true) and an
    // approval are both refused without making a window.
    popups.showOrderAmendFrm(true, order, 0);
    popups.showLocalOrderApprovalWizardFrm(order, 0);
    EXPECT_TRUE(amends.windows.empty());
    EXPECT_TRUE(approvals.windows.empty());
    popups.showOrderAmendFrm(false, order, 1);
    ASSERT_EQ(amends.windows.size(), 1u);
    // The mode passed in reaches the window unchanged.
    EXPECT_EQ(amends.windows[0]->modes, std::vector<std::uint8_t>{1});
    EXPECT_EQ(amends.windows[0]->lastShow(), kSwShowNormal);

    rights.localTrading = true;
    // The new rights are handed to the manager again and apply to the calls after this one.
    popups.setRights(rights);
    popups.showOrderAmendFrm(true, OrderNo(L"A2"), 0);
    popups.showLocalOrderApprovalWizardFrm(order, 0);
    EXPECT_EQ(amends.windows.size(), 1u);  // one amend window, the second order replaces the first
    // Two modes in one window: the second order went into the window that was already open.
    EXPECT_EQ(amends.windows[0]->modes.size(), 2u);
    EXPECT_EQ(approvals.windows.size(), 1u);
}

// A window of one instance opened again while it is open (behind others) comes to the top
// each time, as it does when it opens.
TEST_F(Popups, AWindowOpenedAgainComesToTheTop) {
    ProfileRights rights;
    rights.localTrading = true;
    popups.setRights(rights);
    const auto order = OrderNo(L"A1");
    // The fixture has no maker for this kind, so the test brings its own, plugged in before any
    // window is made.
    Made<FakePopup<ILocalDoneOrderViewFrm>> doneViews;
    popups.makers().localDoneOrderView = std::ref(doneViews);
    popups.createStartupWindows();
    const struct {
        const char* what;
        std::function<void()> open;
        std::function<int()> raised;
    } cases[] = {
        {"done orders", [&] { popups.showLocalDoneOrderViewFrm(); },
         [&] { return doneViews.windows.at(0)->onTop; }},
        {"margin table", [&] { popups.showMarginTableFrm(); },
         [&] { return marginTables.windows.at(0)->onTop; }},
        {"Change Order", [&] { popups.showOrderAmendFrm(true, order, 0); },
         [&] { return amends.windows.at(0)->onTop; }},
        {"approval", [&] { popups.showLocalOrderApprovalWizardFrm(order, 0); },
         [&] { return approvals.windows.at(0)->onTop; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        // The first opening may raise the window more than once, so its count is only the base;
        // the second opening must add exactly one.
        const int once = c.raised();
        EXPECT_GE(once, 1);
        c.open();
        EXPECT_EQ(c.raised(), once + 1);
    }
    // Shown as it stands: a maximised list stays maximised.
    EXPECT_EQ(doneViews.windows.at(0)->lastShow(), kSwShow);
}

// ---- information windows

TEST_F(Popups, OneContractInfoWindowPerCodeOnlyForCommoditiesWithAPageAndASite) {
    auto commodity = MakeApi<InfoCommodity>();
    auto contract = MakeApi<FakeApiContract>();
    contract->code = L"GCZ4";
    contract->commodity = As<api::ICommodity>(commodity);

    popups.setContractInfoSite(L"https://www.example.com");
    // The site is valid here, so the missing page id alone stops the window.
    popups.showContractInfoViewFrm(As<api::IContract>(contract));  // no page id
    EXPECT_TRUE(infos.empty());
    commodity->pageId = 42;
    // Now the page id is there and the address is at fault: only a web address may be opened.
    popups.setContractInfoSite(L"file:///etc");
    popups.showContractInfoViewFrm(As<api::IContract>(contract));  // not a web site
    EXPECT_TRUE(infos.empty());

    popups.setContractInfoSite(L"https://www.example.com");
    SetLanguage(kLanguageEnglish);
    popups.showContractInfoViewFrm(As<api::IContract>(contract));
    ASSERT_EQ(infos.size(), 1u);
    // Built from the site, a path part for the language and the commodity's page id, 42.
    EXPECT_EQ(infos[0]->page.address,
              L"https://www.example.com/en-us/product-and-service/foreign-futures/contract/?id=42");
    EXPECT_EQ(infos[0]->page.title, L"Mini Gold");
    EXPECT_EQ(infos[0]->page.contractCode, L"GCZ4");
    // Only the last 13 characters, the length of the folder name with its slash, are compared, as
    // the part before them differs between machines.
    EXPECT_EQ(infos[0]->page.dataFolder.substr(infos[0]->page.dataFolder.size() - 13),
              L"/VEXA_Network");
    EXPECT_EQ(infos[0]->lastShow(), kSwShowNormal);

    popups.showContractInfoViewFrm(
        As<api::IContract>(contract));  // open: brought to the top, not made again
    EXPECT_EQ(infos.size(), 1u);
    // The count is one after two calls: the first opening did not raise the window, the second
    // did.
    EXPECT_EQ(infos[0]->onTop, 1);

    // Once the closing is reported the code is free again, so the next call makes a second window.
    popups.onContractInfoClosed(infos[0]->handle);
    EXPECT_EQ(infos[0]->destroyed, 1);
    SetLanguage(kLanguageTraditionalChinese);
    popups.showContractInfoViewFrm(As<api::IContract>(contract));
    // Set back before the ASSERT, which could leave the test and hand the other language to the
    // tests after it.
    SetLanguage(kLanguageEnglish);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_NE(infos[1]->page.address.find(L"/zh-cn/"), std::wstring::npos);
}

TEST_F(Popups, TicksOpenOnlyWhenRecordedAndNeverForTheCurrencyCode) {
    // Recording is off at first, so even a valid contract is refused and no window is made.
    EXPECT_FALSE(popups.showIntradayTickFrm(L"HSIZ4"));
    EXPECT_TRUE(ticks.windows.empty());
    settings.setRecordTransactionTicks(true);
    EXPECT_FALSE(popups.showIntradayTickFrm(L"HKD/CNH"));
    // Recording is on by now, so the refusals of the currency code and the empty code come from
    // the codes themselves.
    EXPECT_FALSE(popups.showIntradayTickFrm(L""));
    EXPECT_TRUE(ticks.windows.empty());
    EXPECT_TRUE(popups.showIntradayTickFrm(L"HSIZ4"));
    EXPECT_TRUE(popups.showIntradayTickFrm(L"MHIZ4"));
    ASSERT_EQ(ticks.windows.size(), 1u);
    // The second contract went into the open window, in the order asked, and not into a new one.
    EXPECT_EQ(ticks.windows[0]->selected, (std::vector<std::wstring>{L"HSIZ4", L"MHIZ4"}));
    ticks.windows[0]->offers = false;
    // The window's own answer is passed on: if it does not offer the contract, the call returns
    // false.
    EXPECT_FALSE(popups.showIntradayTickFrm(L"XXX"));
}

TEST_F(Popups, AMarginCallOfAShownAccountComesToItsWindow) {
    // Records are opaque to the controller: each window says whether it takes one.
    std::wstring offered;
    watchDogs.prepare = [&](FakeWatchDog& w) {
        // Captures offered by reference, so changing that text decides which account the next
        // record stands for. The record itself can stay null because only this function looks at
        // it.
        w.accountOf = [&](const auto&) { return offered; };
    };
    const qmx::ZqSharedPtrT<api::IMarginCallDetail> record;
    offered = L"ACC1";
    popups.showWatchDogFrm(false, record);
    popups.showWatchDogFrm(false, record);
    ASSERT_EQ(watchDogs.windows.size(), 1u);
    // Raised once by two calls, so only the call that found the account already shown raised it.
    EXPECT_EQ(watchDogs.windows[0]->onTop, 1);
    offered = L"ACC2";
    popups.showWatchDogFrm(true, record);
    // The first window shows ACC1 and refuses ACC2, so a second one is made for it.
    ASSERT_EQ(watchDogs.windows.size(), 2u);
    EXPECT_EQ(watchDogs.windows[1]->lastShow(), kSwShowNormal);
}

TEST_F(Popups, TheNavigatorHangsCentredFiveBelowQuickOpen) {
    // The odd width of 41 pins down the rounding of the half.
    navigators.prepare = [](FakeNavigator& w) { w.rect = {0, 0, 41, 80}; };
    popups.showNavigatorFrm(true);
    ASSERT_EQ(navigators.windows.size(), 1u);
    // Button 300..360: centre 330; half of 41 is 20.
    EXPECT_EQ(navigators.windows[0]->rect.left, 310);
    // The button's bottom edge of 50 plus 5.
    EXPECT_EQ(navigators.windows[0]->rect.top, 55);
    EXPECT_EQ(navigators.windows[0]->lastShow(), kSwShowNormal);
    view.quickOpen = {400, 20, 460, 50};
    popups.repositionNavigatorFrm();
    // The button now spans 400 to 460, so the centre is 430, and 430 - 20 = 410.
    EXPECT_EQ(navigators.windows[0]->rect.left, 410);
    popups.showNavigatorFrm(false);
    EXPECT_EQ(navigators.windows[0]->lastShow(), kSwHide);
    // Would give a left edge of 5 - 20 = -15, so a move of the hidden window could not go
    // unnoticed.
    view.quickOpen = {0, 0, 10, 10};
    popups.repositionNavigatorFrm();  // hidden: stays
    EXPECT_EQ(navigators.windows[0]->rect.left, 410);
    // Hiding and moving kept to the one window made at the first show.
    EXPECT_EQ(navigators.windows.size(), 1u);
}

TEST_F(Popups, TicketsThatAreOpenFollowTheMainPanel) {
    std::shared_ptr<IOrderPlaceFrm> ticket;
    ASSERT_TRUE(popups.showOrderPlaceFrm(ticket));
    ASSERT_TRUE(popups.showOrderPlaceFrm(ticket));
    // Stays in the manager's list for reuse, so the calls below have to skip it by its closed
    // flag.
    tickets.windows[1]->Close();
    popups.setContractOnTickets(L"HSIZ4");
    popups.setPriceOnTickets(std::nullopt);
    EXPECT_EQ(tickets.windows[0]->contracts, std::vector<std::wstring>{L"HSIZ4"});
    // An empty price is passed on to the open ticket and not swallowed.
    EXPECT_EQ(tickets.windows[0]->prices.size(), 1u);
    EXPECT_TRUE(tickets.windows[1]->contracts.empty());
}

}  // namespace
}  // namespace vexa_test
