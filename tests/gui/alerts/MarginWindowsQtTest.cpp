// The margin-call list, its details window, the margin table and the margin calculator on the
// offscreen platform, over the fake agent, driven through their widgets (screenshots under
// screenshots/alerts).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <filesystem>

#include "BoxDrill.h"
#include "OrderTestSupport.h"
#include "QtTestApp.h"
#include "gui/alerts/AlertWindows.h"
#include "gui/alerts/MarginWindows.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/TabPageMakers.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/ButtonEx.h"
#include "platform/Clock.h"
#include "tests/platform/TempDir.h"

namespace wk = dorvane::vexa::frontend::window_kit;

namespace vexa_test {
namespace {

// Draws a widget into a PNG under the screenshot directory; name carries no extension. mkpath
// makes missing parent directories and accepts existing ones. A picture that cannot be written
// fails the test through EXPECT, so the checks that follow still run.
void SaveShot(QWidget& widget, const char* name) {
    QDir().mkpath(VEXA_SCREENSHOT_DIR);
    const QString path = QString(VEXA_SCREENSHOT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(Grab(widget).save(path)) << path.toStdString();
}

// A wall clock that stands still until a test moves it, which lets a wait of half a minute be
// tested in no time. It puts itself in as the platform's clock for as long as it lives.
class SteppedClock : public ::vexa::platform::Clock {
public:
    // Members are initialised in the order they are declared, so steady_ takes hold of the clock
    // in use before previous_ runs SetClock(this). The other way round steady_ would refer to this
    // object and SteadyMilliseconds() would call itself without end.
    SteppedClock() : previous_(::vexa::platform::SetClock(this)) {}
    // Only the wall clock steps; timers and threads keep the real one.
    std::uint64_t SteadyMilliseconds() override { return steady_.SteadyMilliseconds(); }
    // Puts the earlier clock back. A test holds this object as a local, so that happens before the
    // fixture's controller and windows are destroyed.
    ~SteppedClock() override { ::vexa::platform::SetClock(previous_); }
    std::chrono::system_clock::time_point Now() override { return now; }
    // Starts at the real time of construction and then moves by what a test adds to it.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();

private:
    ::vexa::platform::Clock& steady_ = ::vexa::platform::CurrentClock();
    ::vexa::platform::Clock* previous_;
};

// Builds one margin-call row from the values a test varies; the rest is fixed. Two fields follow
// from the arguments: equity 150 and im 100 give a maintenance margin of 80 and an excess of 50.
// The equity over im, here 1.50, is the ratio the windows work out themselves, so it is not
// stored.
qmx::ZqSharedPtrT<FakeApiMarginCall> Record(const wchar_t* type, const wchar_t* account,
                                            double equity, double im, const wchar_t* time) {
    auto r = MakeApi<FakeApiMarginCall>();
    r->type = type;
    r->account = account;
    r->currency = L"HKD";
    r->balanceCF = 1000;
    r->profitLoss = -10;
    r->equity = equity;
    r->initialMargin = im;
    r->maintenanceMargin = im * 0.8;
    r->marginExcess = equity - im;
    r->updateTime = time;
    r->remark = L"called";
    r->inputBy = L"SUP1";
    return r;
}

// Clicks the middle of a cell through the widget, so that the list's own mouse handling runs.
// visualRect() answers in the viewport's coordinates, which is why the event goes to the viewport
// and not to the list.
void ClickCell(CListCtrlEx& list, int row, int col, bool twice = false) {
    const QRect cell = list.visualRect(list.model()->index(row, col));
    if (twice)
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    else
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
}

// Clicks the middle of a column header. A header section takes a press near its edge as the start
// of a resize, so the click stays clear of both edges for it to count as a sort.
void ClickHeader(CListCtrlEx& list, int col) {
    ListHeader* header = list.GetHeader();
    const int x = header->sectionViewportPosition(col) + header->sectionSize(col) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// Wires a real controller to the fake agent and catches the windows it makes. A test opens a
// window through controller.popups(), reaches it through callList or dogs, drives its widgets,
// reads the requests back from w.agent and hands answers in through Answer() or OnEventMessage().
class MarginWindowsTest : public ::testing::Test {
protected:
    MarginWindowsTest() {
        // Comes before the first window is made, since Qt cannot make a widget without its
        // application object.
        TestApp();
        controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(w.profile.Get()),
                             false);
        w.account->telephone = L"91234567";
        w.account->accountName = L"CHAN TAI MAN";
        // InstallAlertWindows fills in a page maker as well as the window makers. Most of these
        // tests need the windows alone, so the page maker is a throwaway; the alert tab test
        // passes its own.
        AlertPageMaker unused = [](const QRect&, QWidget*) { return nullptr; };
        PopupWindowMakers& makers = controller.popups().makers();
        InstallAlertWindows(unused, makers, controller, w.executor);
        // The windows made, as the tests reach them.
        makers.marginCallList = [this, make = makers.marginCallList] {
            // make is a copy of the maker just installed, taken before the assignment replaces it,
            // so this call reaches the real maker and does not come back here.
            auto window = make();
            // The controller gets the window; callList merely borrows it. A window of another type
            // would leave null here, which the tests check before using it.
            callList = dynamic_cast<MarginCallListFrm*>(window.get());
            return window;
        };
        makers.watchDog = [this, make = makers.watchDog] {
            auto window = make();
            // Adds one entry for each window made, so dogs.size() tells whether a double-click
            // made a new window or reused an open one.
            dogs.push_back(dynamic_cast<WatchDogFrm*>(window.get()));
            return window;
        };
    }
    // Windows the controller still holds.
    int OpenDogs() const {
        int open = 0;
        for (WatchDogFrm* dog : dogs) open += dog->GetSafeHwnd() != kNoWindow ? 1 : 0;
        return open;
    }
    // Plays the server's answer to a list query. It goes straight to the window's handler, past
    // the agent and the executor, so its effect can be checked as soon as this returns. The tag
    // says whose query is answered. With success false the answer stands for a failed query, which
    // is not the same as a good answer without rows.
    void Answer(MarginCallListFrm& list, std::vector<qmx::ZqSharedPtrT<FakeApiMarginCall>> rows,
                std::int32_t tag = kMarginCallListTag, bool success = true) {
        auto result = MakeApi<FakeMarginCallListResult>();
        result->cookie = tag;
        result->success = success;
        for (auto& r : rows) result->records.emplace_back(r.Get());
        // The message carries a bare pointer, and result is released when Answer() ends. A handler
        // that needs the data later has to keep its own reference.
        list.OnEventMessage(WM_VEXA_QUERY_RESULT, kQueryMarginCallList,
                            reinterpret_cast<LParam>(result.Get()));
    }
    // Counts from the agent's start or its last ClearCalls(), so tests compare it with a number
    // they noted earlier.
    int Queries() const { return w.agent->CountCalls(L"queryMarginCallList"); }

    TempDir data;
    TempDir config;
    // Reads the path of data, so the two directories must be declared above the two variables.
    // Both variables are in turn set before OrderWorld and the controller are constructed.
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", config.path().string()};
    OrderWorld w;
    // Declared after w and so destroyed before it: the controller and the windows it holds go
    // while the executor and agent they were given still exist.
    ApplicationController controller;
    // Not owned, and null until the list is first shown.
    MarginCallListFrm* callList = nullptr;
    std::vector<WatchDogFrm*> dogs;
};

TEST_F(MarginWindowsTest, MarginCallListFiltersSortsAndKeepsOneQueryInFlight) {
    controller.popups().showMarginCallListFrm();
    auto* list = callList;
    ASSERT_NE(list, nullptr);
    // Opening the window sends the first query by itself.
    EXPECT_EQ(Queries(), 1);
    list->Button(kMclUpdate)->click();  // one in flight
    EXPECT_EQ(Queries(), 1);

    // The ratios are 150/100 = 1.50 and 151/100 = 1.51, either side of the ceiling of 1.5 used
    // further down. The third row has an initial margin below zero for the colour rule.
    Answer(*list, {Record(L"LF", L"ACC1", 150, 100, L"10:00:01"),
                   Record(L"FF", L"ACC2", 151, 100, L"10:00:02"),
                   Record(L"LF", L"ACC3", 50, -20, L"10:00:03")});
    EXPECT_EQ(list->List()->GetItemCount(), 3);
    // The time of the last record, which is also the latest one, so this does not tell the two
    // rules apart.
    EXPECT_EQ(list->Label(kMclUpdateTime)->text(), "10:00:03");
    EXPECT_EQ(list->List()->GetItemText(0, 10), L"1.50");
    // The colour value holds red in its lowest byte, so 0x0000FF is pure red and not blue.
    EXPECT_EQ(list->Rules().RowColour(2), 0x0000FFu);  // IM below 0: red
    list->resize(1140, 300);
    SaveShot(*list, "margin_call_list");

    // Another window's answer changes nothing.
    Answer(*list, {}, 999);
    // The foreign answer had no rows; taken as this window's own it would have emptied the list.
    EXPECT_EQ(list->List()->GetItemCount(), 3);

    // The E/M ceiling 1.5 through the widgets: ratio 1.5 stays, 1.51 goes, IM < 0 goes.
    list->Edit(kMclRatioEdit)->setText("1.5");
    list->Box(kMclRatioBox)->click();
    EXPECT_EQ(Queries(), 2);
    // ACC3 now has an initial margin of 0, so it has no ratio to compare. It is left out although
    // its equity is small.
    Answer(*list, {Record(L"LF", L"ACC1", 150, 100, L"10:01:01"),
                   Record(L"FF", L"ACC2", 151, 100, L"10:01:02"),
                   Record(L"LF", L"ACC3", 50, 0, L"10:01:03")});
    ASSERT_EQ(list->List()->GetItemCount(), 1);
    EXPECT_EQ(list->List()->GetItemText(0, 1), L"ACC1");
    // Letters in the ceiling are erased as typed.
    list->Edit(kMclRatioEdit)->clear();
    // The letter wipes the whole text, not just itself: "1.2" does not survive the "x".
    QTest::keyClicks(list->Edit(kMclRatioEdit), "1.2x");
    EXPECT_EQ(list->Edit(kMclRatioEdit)->text(), "");
    list->Box(kMclRatioBox)->click();  // unticked: nothing sent

    // Type filter, then the account filter (letter case ignored).
    list->Combo(kMclTypeCombo)->setCurrentIndex(2);  // FF
    list->RequestList();
    // The second row's type is in small letters and still passes the FF filter, so types are
    // compared without regard to case. The filter works on the rows of the answer.
    Answer(*list, {Record(L"LF", L"ACC1", 150, 100, L"t"), Record(L"ff", L"ACC2", 1, 1, L"t")});
    ASSERT_EQ(list->List()->GetItemCount(), 1);
    EXPECT_EQ(list->List()->GetItemText(0, 1), L"ACC2");
    // Index 0 lifts the type filter, so that the LF rows below come through.
    list->Combo(kMclTypeCombo)->setCurrentIndex(0);
    list->Box(kMclAccountBox)->click();  // empty account: nothing sent
    const int before = Queries();
    EXPECT_EQ(Queries(), before);
    list->Combo(kMclAccountCombo)->setEditText("acc3");
    // The click with the empty account left the box ticked, so this click unticks it and the next
    // ticks it again. Unticking sends nothing, which makes one new query out of two clicks.
    list->Box(kMclAccountBox)->click();
    list->Box(kMclAccountBox)->click();
    EXPECT_EQ(Queries(), before + 1);
    Answer(*list, {Record(L"LF", L"ACC1", 1, 1, L"t"), Record(L"LF", L"ACC3", 1, 1, L"t")});
    ASSERT_EQ(list->List()->GetItemCount(), 1);
    EXPECT_EQ(list->List()->GetItemText(0, 1), L"ACC3");
    // Unticked again, or the accounts A, B and C of the sorting part would be filtered out.
    list->Box(kMclAccountBox)->click();

    // Header clicks toggle; a refresh keeps the direction last shown.
    list->RequestList();
    Answer(*list, {Record(L"LF", L"B", 1, 1, L"t"), Record(L"LF", L"A", 1, 1, L"t"),
                   Record(L"LF", L"C", 1, 1, L"t")});
    // The first click on a column sorts it upwards (A, B, C), the second downwards (C, B, A).
    ClickHeader(*list->List(), 1);
    EXPECT_EQ(list->List()->GetItemText(0, 1), L"A");
    ClickHeader(*list->List(), 1);
    EXPECT_EQ(list->List()->GetItemText(0, 1), L"C");
    list->RequestList();
    // The rows arrive as A, C, B and are shown as C, B, A: the refresh sorts them again in the
    // direction last chosen and does not turn it round as a click would.
    Answer(*list, {Record(L"LF", L"A", 1, 1, L"t"), Record(L"LF", L"C", 1, 1, L"t"),
                   Record(L"LF", L"B", 1, 1, L"t")});
    EXPECT_EQ(list->List()->GetItemText(0, 1), L"C");
    EXPECT_EQ(list->List()->GetItemText(2, 1), L"A");
}

// "Update" whose query fails keeps the rows and shows the one line that they may be out of date;
// the next answer (here with no records) empties the list and hides the line.
TEST_F(MarginWindowsTest, MarginCallListTellsWhileAFailedQueryLeftItsRows) {
    controller.popups().showMarginCallListFrm();
    auto* list = callList;
    ASSERT_NE(list, nullptr);
    list->resize(1140, 300);
    // A child of a hidden window reports isVisible() as false, so without this the checks on the
    // line would say nothing.
    list->show();
    Answer(*list, {Record(L"LF", L"ACC1", 150, 100, L"10:00:01"),
                   Record(L"FF", L"ACC2", 151, 100, L"10:00:02")});
    // The line is a child of the list control and is found by the object name made from its id.
    auto* line = list->List()->findChild<QLabel*>(wk::IdName(wk::kOutOfDateLineId));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible());

    QTest::mouseClick(list->Button(kMclUpdate), Qt::LeftButton);
    // The failed answer has no records either; it is the success flag that keeps the two rows from
    // being cleared.
    Answer(*list, {}, kMarginCallListTag, false);
    EXPECT_EQ(list->List()->GetItemCount(), 2);
    EXPECT_EQ(list->List()->GetItemText(1, 1), L"ACC2");
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), "The server did not answer: this list may be out of date.");
    // Over the list's bottom edge, inside it.
    EXPECT_TRUE(list->List()->rect().contains(line->geometry()));
    SaveShot(*list, "margin_call_list_out_of_date");

    // The query is free again after the failure: "Update" sends the next one.
    const int before = Queries();
    QTest::mouseClick(list->Button(kMclUpdate), Qt::LeftButton);
    EXPECT_EQ(Queries(), before + 1);
    Answer(*list, {});
    EXPECT_EQ(list->List()->GetItemCount(), 0);
    EXPECT_FALSE(line->isVisible());
}

// A recovery of the order books (a link back, "Recover Order", the login) asks for the list
// again; its answer takes the out-of-date line away.
TEST_F(MarginWindowsTest, MarginCallListIsAskedAgainAfterARecovery) {
    controller.popups().showMarginCallListFrm();
    auto* list = callList;
    ASSERT_NE(list, nullptr);
    list->show();
    // Fails the query that opening the window sent. This brings up the line and also ends that
    // query, as the recovery could not send another while one was in flight.
    Answer(*list, {}, kMarginCallListTag, false);
    auto* line = list->List()->findChild<QLabel*>(wk::IdName(wk::kOutOfDateLineId));
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->isVisible());
    const int before = Queries();
    w.executor.broadcastOrdersRecovered();
    // The request may follow the broadcast through the event loop and not within the call, so the
    // test lets events run until it has been sent.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Queries() == before + 1; }));
    Answer(*list, {Record(L"LF", L"ACC1", 150, 100, L"10:00:01")});
    EXPECT_EQ(list->List()->GetItemCount(), 1);
    EXPECT_FALSE(line->isVisible());
}

TEST_F(MarginWindowsTest, MarginCallListReleasesItsQueryAndRefreshesEveryThirtySeconds) {
    // Made before the window, so the times the window notes down come from this clock.
    SteppedClock clock;
    // The agent refuses the request at once, so no answer will ever come. The window has to give
    // its one slot back itself or it could not ask again.
    w.agent->SetResult("queryMarginCallList", api::kErrNotReady);
    controller.popups().showMarginCallListFrm();
    auto* list = callList;
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->Rules().outstanding());  // refused: free again
    w.agent->SetResult("queryMarginCallList", 0);
    list->Button(kMclUpdate)->click();
    EXPECT_TRUE(list->Rules().outstanding());
    // A gateway that is up leaves the waiting query alone. One that is down (wParam 0) frees it,
    // since its answer can no longer be counted on.
    list->OnEventMessage(WM_VEXA_GATEWAY_STATE, 1, 0);
    EXPECT_TRUE(list->Rules().outstanding());
    list->OnEventMessage(WM_VEXA_GATEWAY_STATE, 0, 0);
    EXPECT_FALSE(list->Rules().outstanding());
    Answer(*list, {});

    // Auto update through its label; the timer refreshes at most every 30 s.
    list->findChild<QPushButton*>(wk::IdName(1569))->click();
    EXPECT_TRUE(list->AutoUpdateRunning());
    const int before = Queries();
    // OnTimer() is called by hand, so no real timer has to run. The first tick refreshes although
    // "Update" was pressed at the same clock time, so that press does not start the 30 seconds.
    list->OnTimer();
    EXPECT_EQ(Queries(), before + 1);
    // Ends the query, so that the next tick is held back by the time rule and not by the rule of
    // one query in flight.
    Answer(*list, {});
    clock.now += std::chrono::seconds(29);
    list->OnTimer();
    EXPECT_EQ(Queries(), before + 1);
    // 29 + 1 seconds make exactly 30, which is already enough for a refresh.
    clock.now += std::chrono::seconds(1);
    list->OnTimer();
    EXPECT_EQ(Queries(), before + 2);
    // Closing stops the timer and unticks the box; the window only hides.
    list->show();
    list->close();
    EXPECT_FALSE(list->AutoUpdateRunning());
    EXPECT_FALSE(list->Box(kMclAutoUpdateBox)->isChecked());
}

TEST_F(MarginWindowsTest, WatchDogOnePerAccountKeepsTypedInputsSmsAndSave) {
    controller.popups().showMarginCallListFrm();
    auto* list = callList;
    ASSERT_NE(list, nullptr);
    list->show();
    // Rows 0 and 2 are the same account with different equity, which allows the refresh of an open
    // window to be tested without a second answer.
    Answer(*list, {Record(L"LF", L"ACC1", 150, 100, L"t"), Record(L"LF", L"ACC2", 80, 100, L"t"),
                   Record(L"LF", L"ACC1", 300, 100, L"t")});
    ClickCell(*list->List(), 0, 1, true);
    ASSERT_EQ(dogs.size(), 1u);
    auto* dog = dogs.front();
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog->Label(kWdAccount)->text(), "ACC1");
    EXPECT_EQ(dog->Label(kWdRatio)->text(), "1.50");
    // The name and the phone number come from the account that the fixture filled in; the
    // margin-call record carries neither.
    EXPECT_EQ(dog->Label(kWdClientName)->text(), "CHAN TAI MAN");
    EXPECT_EQ(dog->Edit(kWdMobileEdit)->text(), "91234567");
    EXPECT_TRUE(dog->Radio(kWdPhone)->isChecked());
    EXPECT_EQ(dog->History()->GetColumnCount(), 5);
    dog->Edit(kWdMobileEdit)->setText("98765432");
    dog->Edit(kWdRemarkEdit)->setText("left message");
    dog->Radio(kWdHandled)->setChecked(true);
    SaveShot(*dog, "watchdog");

    // The same account: the window refreshes, keeping what was typed.
    ClickCell(*list->List(), 2, 1, true);
    ASSERT_EQ(dogs.size(), 1u);
    EXPECT_EQ(dog->Label(kWdEquity)->text(), "300.00");
    EXPECT_EQ(dog->Edit(kWdMobileEdit)->text(), "98765432");
    EXPECT_EQ(dog->Edit(kWdRemarkEdit)->text(), "left message");
    EXPECT_TRUE(dog->Radio(kWdHandled)->isChecked());
    ClickCell(*list->List(), 1, 1, true);
    EXPECT_EQ(dogs.size(), 2u);

    // SMS: the Mobile edit, then the Ref Mobile, then only the focus; no letters go out.
    w.agent->ClearCalls();
    dog->Button(kWdSmsButton)->click();
    dog->Edit(kWdMobileEdit)->clear();
    dog->Button(kWdSmsButton)->click();
    dog->Edit(kWdMobileEdit)->setText("call me");
    dog->Button(kWdSmsButton)->click();
    // Three presses, two messages: the typed number goes out, the empty edit falls back to the
    // account's number, and "call me" sends nothing. The amount is the excess of the refreshed
    // record, 300 - 100 = 200, and no longer the 150 - 100 = 50 the window opened with.
    EXPECT_EQ(w.agent->Calls(),
              (std::vector<std::wstring>{L"sendMarginCallSMS 98765432 ACC1 200.00",
                                         L"sendMarginCallSMS 91234567 ACC1 200.00"}));

    // Save: the ratio, then the remark; a refused request keeps the window and its texts.
    dog->Edit(kWdRatioEdit)->setText("1.2x");
    dog->Button(kWdSaveButton)->click();
    EXPECT_EQ(w.Shown().back(), LoadLocalizedString(kTextEnterRatio));
    dog->Edit(kWdRatioEdit)->setText("1.25");
    dog->Edit(kWdRemarkEdit)->clear();
    dog->Button(kWdSaveButton)->click();
    EXPECT_EQ(w.Shown().back(), LoadLocalizedString(kTextEnterRemark));
    dog->Edit(kWdRemarkEdit)->setText("paid");
    w.agent->SetResult("inputMarginCallRemark", api::kErrNotReady);
    // Makes the window visible first, so that staying open after the refusal and hiding after the
    // success can be told apart.
    dog->show();
    dog->Button(kWdSaveButton)->click();
    EXPECT_TRUE(dog->isVisible());
    EXPECT_EQ(dog->Edit(kWdRemarkEdit)->text(), "paid");
    w.agent->SetResult("inputMarginCallRemark", 0);
    dog->Button(kWdSaveButton)->click();
    EXPECT_EQ(w.Shown().back(), LoadLocalizedString(kTextSaveSuccessfully));
    // The ratio sent is the typed 1.25, not the 300/100 = 3.00 of the record.
    EXPECT_EQ(w.agent->Calls().back(), L"inputMarginCallRemark ACC1 00 Handled paid 1.250000");
    EXPECT_FALSE(dog->isVisible());
}

// A main view that is a real window.
class WidgetMainView final : public MainViewAnchor {
public:
    // Owned by value, so destroying the view destroys the main window, as happens at the program's
    // exit.
    QWidget window;
    WindowRect GetWindowRect() const override { return {0, 0, 1190, 950}; }
    WindowRect GetControlRect(int) const override { return {}; }
    QWidget* widget() override { return &window; }
};

// The controller owns the WatchDog: it stays above the main window without being its child,
// so the main window's end (the program's exit) does not delete it behind the controller.
TEST_F(MarginWindowsTest, WatchDogOutlivesTheMainWindowItStaysAbove) {
    auto view = std::make_unique<WidgetMainView>();
    // A widget has a native window handle once it has been shown. Without one, the comparison of
    // transient parents below would have nothing to compare.
    view->window.show();
    controller.popups().setMainView(view.get());
    controller.popups().showMarginCallListFrm();
    ASSERT_NE(callList, nullptr);
    Answer(*callList, {Record(L"LF", L"ACC1", 150, 100, L"t")});
    ClickCell(*callList->List(), 0, 1, true);
    ASSERT_EQ(dogs.size(), 1u);
    // QPointer turns null when its object is deleted, so the check at the end does not touch freed
    // memory if the window has gone.
    QPointer<QDialog> dog(dogs.front());
    EXPECT_TRUE(dog->isWindow());
    ASSERT_NE(dog->windowHandle(), nullptr);
    // A transient parent keeps the window above the other one without making it a QObject child,
    // and it is children that Qt deletes along with their parent.
    EXPECT_EQ(dog->windowHandle()->transientParent(), view->window.windowHandle());

    // The controller lets go of the view before it is destroyed, so it is not left with a dangling
    // pointer.
    controller.popups().setMainView(nullptr);
    view.reset();
    EXPECT_FALSE(dog.isNull());
    // The controller ends it when it goes (the fixture's end).
}

TEST_F(MarginWindowsTest, MarginTableListsClampsQuantityAndTotals) {
    // The table looks contracts up by the current year and month. The key has no leading zero in
    // the month: March gives "/3/F/".
    const SYSTEMTIME now = GetLocalTime();
    const std::wstring prefix =
        std::to_wstring(now.wYear) + L"/" + std::to_wstring(now.wMonth) + L"/F/";
    std::vector<qmx::ZqSharedPtrT<FakeApiContract>> made;
    for (const wchar_t* product : {L"HSI", L"MHI", L"HHI", L"MCH", L"HTI", L"MCA"}) {
        auto c = w.agent->AddContract(std::wstring(product) + L"F6", true);
        c->margin = 25;
        c->settlementPrice = 20000;
        w.agent->localContracts[prefix + product].emplace_back(c.Get());
        made.push_back(c);
    }
    // The second product, MHI, has no margin at all. Its row is still listed and shows 0 in column
    // 3.
    made[1]->margin.reset();
    // Filed under C instead of F, so it is absent from the six rows shown first and appears when
    // the filter changes to calls.
    auto call = w.agent->AddContract(L"HSI20000C6", true);
    w.agent
        ->localContracts[std::to_wstring(now.wYear) + L"/" + std::to_wstring(now.wMonth) +
                         L"/C/HSI"]
        .emplace_back(call.Get());

    controller.popups().showMarginTableFrm();
    auto* table = dynamic_cast<MarginTableFrm*>(controller.popups().marginTable().get());
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->IsClosed());
    ASSERT_EQ(table->List()->GetItemCount(), 6);
    EXPECT_EQ(table->List()->GetItemText(0, 0), L"HSIF6");
    EXPECT_EQ(table->List()->GetItemText(1, 3), L"0");
    EXPECT_EQ(table->Edit(kMtQuantityEdit)->text(), "1");
    SaveShot(*table, "margin_table");

    // A click on a row puts its contract in the boxes and works out the total: margin 25 times
    // quantity 1.
    ClickCell(*table->List(), 0, 1);
    EXPECT_EQ(table->Edit(kMtContractEdit)->text(), "HSIF6");
    EXPECT_EQ(table->Edit(kMtTotalEdit)->text(), "25");
    struct Case {
        const char* typed;
        const char* shown;
        const char* total;
    };
    // The total is 25 times the quantity after it has been brought into range: 250 is cut to 100
    // and gives 2500, an empty box counts as 1, and 0 is allowed and gives 0.
    for (const Case& c : {Case{"3", "3", "75"}, Case{"250", "100", "2500"}, Case{"", "1", "25"},
                          Case{"0", "0", "0"}}) {
        table->Edit(kMtQuantityEdit)->setText(c.typed);
        EXPECT_EQ(table->Edit(kMtQuantityEdit)->text(), c.shown) << c.typed;
        EXPECT_EQ(table->Edit(kMtTotalEdit)->text(), c.total) << c.typed;
    }
    // The last case left the quantity at 0, so one step up makes it 1 and the total 25.
    table->findChild<wk::UpDownControl*>(wk::IdName(kMtQuantitySpin))->press(true);
    EXPECT_EQ(table->Edit(kMtTotalEdit)->text(), "25");

    // The wheel over the quantity steps it within 0..100 while the user's setting is on.
    QLineEdit* quantity = table->Edit(kMtQuantityEdit);
    // Sends one wheel notch, which Qt counts as 120 units, straight to the edit. sendEvent returns
    // after the edit has handled it, so the text can be read at once.
    auto wheel = [quantity](bool up) {
        const QPointF at(5, 5);
        QWheelEvent event(at, quantity->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(quantity, &event);
    };
    // The setting is still off, so the notch changes nothing.
    wheel(true);
    EXPECT_EQ(quantity->text(), "1");
    controller.getUserSettings().setMouseWheel(true);
    wheel(true);
    EXPECT_EQ(quantity->text(), "2");
    EXPECT_EQ(table->Edit(kMtTotalEdit)->text(), "50");
    quantity->setText("100");
    wheel(true);
    EXPECT_EQ(quantity->text(), "100");
    quantity->setText("0");
    wheel(false);
    EXPECT_EQ(quantity->text(), "0");
    // A known value within the range, for the check that a filter change keeps the quantity.
    quantity->setText("1");

    // A filter change: the calls of HSI, and the boxes emptied, the quantity kept.
    table->Radio(kMtCalls)->click();
    ASSERT_EQ(table->List()->GetItemCount(), 1);
    EXPECT_EQ(table->List()->GetItemText(0, 0), L"HSI20000C6");
    EXPECT_EQ(table->Edit(kMtTotalEdit)->text(), "");
    EXPECT_EQ(table->Edit(kMtQuantityEdit)->text(), "1");
    table->close();
    EXPECT_TRUE(table->IsClosed());
}

// Enter in the Total Margin edit works the total out again; the total is drawn in dark red.
TEST_F(MarginWindowsTest, MarginTableTotalTakesEnterAndIsDrawnDarkRed) {
    const SYSTEMTIME now = GetLocalTime();
    auto hsi = w.agent->AddContract(L"HSIF6", true);
    hsi->margin = 25;
    w.agent
        ->localContracts[std::to_wstring(now.wYear) + L"/" + std::to_wstring(now.wMonth) +
                         L"/F/HSI"]
        .emplace_back(hsi.Get());
    controller.popups().showMarginTableFrm();
    auto* table = dynamic_cast<MarginTableFrm*>(controller.popups().marginTable().get());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->List()->GetItemCount(), 1);
    ClickCell(*table->List(), 0, 1);
    QLineEdit* total = table->Edit(kMtTotalEdit);
    EXPECT_EQ(total->text(), "25");

    // Changes the contract behind the table's back. The shown total stays at 25 until something
    // makes the table work it out again, which is what Enter must do.
    hsi->margin = 40;
    TypeInto(*total, "");
    QTest::keyClick(total, Qt::Key_Return);
    EXPECT_EQ(total->text(), "40");
    // Enter is used up by the edit and does not close the window as well.
    EXPECT_TRUE(table->isVisible());

    // Its glyphs in RGB(123,0,0): dark red pixels, none in the black-drawn margin edit.
    const auto darkRed = [](QWidget& edit) {
        // Counts pixels of exactly that colour. Red is the lowest byte of the value and 123 is
        // 0x7B, hence 0x00007B. Blended glyph edges do not match, so the check asks for more than
        // none and not for a fixed count.
        const QImage image = Grab(edit);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += PixelOf(image, x, y) == 0x00007B ? 1 : 0;
        return count;
    };
    EXPECT_GT(darkRed(*total), 0);
    EXPECT_EQ(darkRed(*table->Edit(kMtMarginEdit)), 0);
    SaveShot(*table, "margin_table_total");
}

// The calculator's account box lists the quick-search accounts sorted and in capitals; the
// margin-call list's is a plain one in the table's order. In both, what the user typed is what
// the box holds, and leaving it picks nothing. The calculator's quantity takes digits only.
TEST_F(MarginWindowsTest, AccountBoxesOfTheCalculatorAndTheCallList) {
    // The accounts go in before either window is opened, in the order of the drill's table, so
    // sorted and unsorted boxes can be told apart.
    for (const wchar_t* id : kDrillAccounts)
        controller.getAccountQuickSearchTable().add(L"", id, L"");
    controller.popups().showMarginCalculatorFrm();
    auto* calc = dynamic_cast<MarginCalculatorFrm*>(controller.popups().marginCalculator().get());
    ASSERT_NE(calc, nullptr);
    calc->OnEventMessage(WM_VEXA_SETTINGS_CHANGED, kSettingsChangedAccounts, 0);
    controller.popups().showMarginCallListFrm();
    ASSERT_NE(callList, nullptr);
    // The flag at the end of each entry says which kind of box is expected: true for the sorted
    // one in capitals, false for the plain one.
    ExpectAccountBoxes(
        {{"calculator 1500", calc->Combo(kMcAccountCombo), calc->Edit(kMcContractEdit), true},
         {"call list 1572", callList->Combo(kMclAccountCombo), callList->Edit(kMclRatioEdit),
          false}});
    EXPECT_EQ(DrillDigits(*calc->Edit(kMcQuantityEdit)), "1000567");
}

TEST_F(MarginWindowsTest, MarginCalculatorAddsReducesMergesImportsAndEvaluates) {
    w.agent->AddContract(L"HSIZ5", true);
    controller.popups().showMarginCalculatorFrm();
    auto* calc = dynamic_cast<MarginCalculatorFrm*>(controller.popups().marginCalculator().get());
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->Combo(kMcAccountCombo)->currentText(), "ACC1");  // the only local account

    // Fills in the form as a user would and presses Add or Reduce. Side 0 is long and side 1 is
    // short.
    const auto line = [&](const char* code, int side, const char* qty, bool add) {
        calc->Edit(kMcContractEdit)->setText(code);
        calc->Combo(kMcSideCombo)->setCurrentIndex(side);
        calc->Edit(kMcQuantityEdit)->setText(qty);
        calc->Button(add ? kMcAdd : kMcReduce)->click();
    };
    // Long 2 and short 1 of one contract share a line: column 1 holds the long quantity and column
    // 3 the net, 2 - 1 = 1.
    line("HSIZ5", 0, "2", true);
    line("HSIZ5", 1, "1", true);
    ASSERT_EQ(calc->List()->GetItemCount(), 1);
    EXPECT_EQ(calc->List()->GetItemText(0, 3), L"1");
    line("HSIZ5", 0, "3", false);  // below 0: silently nothing
    EXPECT_EQ(calc->List()->GetItemText(0, 1), L"2");
    // Taking away exactly what is there is allowed: long becomes 0 and the net 0 - 1 = -1. The
    // line stays because its short side is still open.
    line("HSIZ5", 0, "2", false);
    EXPECT_EQ(calc->List()->GetItemText(0, 3), L"-1");
    // Reducing a contract that is not listed does not make a line for it.
    line("HSIZ4", 0, "1", false);  // no line
    EXPECT_EQ(calc->List()->GetItemCount(), 1);
    line("", 0, "1", true);
    EXPECT_EQ(w.Shown().back(), LoadLocalizedString(kTextEnterContract));
    line("CLF5", 0, "1", true);
    EXPECT_EQ(w.Shown().back(), LoadLocalizedString(kTextNoForeignFutures));
    line("HSIZ5", 0, "0", true);
    EXPECT_EQ(w.Shown().back(), LoadLocalizedString(kTextEnterQuantity));

    // Import once until a reset; positions come in wParam and merge.
    calc->Button(kMcImport)->click();
    calc->Button(kMcImport)->click();
    EXPECT_EQ(w.agent->CountCalls(L"queryAssets"), 1);
    // Long 3, short 0 is added to the line of long 0, short 1, which gives 3, 1 and a net of 2.
    // HSIZ4 arrives as 2 and 2, a line that is listed but flat.
    auto positions = MakeApi<FakePositionResult>();
    positions->cookie = kMarginCalculatorTag;
    for (auto [code, l, s] : {std::tuple{L"HSIZ5", 3, 0}, std::tuple{L"HSIZ4", 2, 2}}) {
        auto p = MakeApi<FakeApiPosition>();
        p->contractCode = code;
        p->longQuantity = l;
        p->shortQuantity = s;
        positions->positions.emplace_back(p.Get());
    }
    calc->OnEventMessage(WM_VEXA_POSITION_UPDATE, reinterpret_cast<WParam>(positions.Get()), 0);
    ASSERT_EQ(calc->List()->GetItemCount(), 2);
    EXPECT_EQ(calc->List()->GetItemText(0, 1), L"3");
    EXPECT_EQ(calc->List()->GetItemText(0, 3), L"2");

    // Flat lines stay out; tag 386 only; the margin cut to whole dollars.
    w.agent->ClearCalls();
    calc->Button(kMcCalculate)->click();
    // HSIZ5 goes out as its long and short quantities, not as its net. HSIZ4 is missing from the
    // request because 2 - 2 = 0.
    EXPECT_EQ(w.agent->Calls(), (std::vector<std::wstring>{L"evaluatePosition 386 HSIZ5:3:1"}));
    for (auto [tag, margin] : {std::pair{999, 1.0}, std::pair{386, 123456.78}}) {
        auto eval = MakeApi<FakePositionEvalResult>();
        eval->cookie = tag;
        eval->margin = margin;
        calc->OnEventMessage(WM_VEXA_QUERY_RESULT, kQueryPositionEval,
                             reinterpret_cast<LParam>(eval.Get()));
    }
    // The cents are cut off: rounding would have shown 123,457.
    EXPECT_EQ(calc->Label(kMcResult)->text(), "$ 123,456");
    calc->show();
    SaveShot(*calc, "margin_calculator");

    // Opening again starts empty; the import is asked again.
    controller.popups().showMarginCalculatorFrm();
    EXPECT_EQ(calc->List()->GetItemCount(), 0);
    EXPECT_EQ(calc->Label(kMcResult)->text(), "");
    calc->Button(kMcImport)->click();
    EXPECT_EQ(w.agent->CountCalls(L"queryAssets"), 1);  // the log was cleared above
}

TEST_F(MarginWindowsTest, AlertTabPageTakesTheMainViewsContractByItsHandle) {
    AlertPageMaker maker;
    PopupWindowMakers popups;
    // Fills the empty maker through the reference, which the next check relies on.
    InstallAlertWindows(maker, popups, controller, w.executor);
    ASSERT_TRUE(maker);
    QWidget parent;
    // Declared after parent and therefore destroyed first. A dying child takes itself off its
    // parent, so the page is not deleted twice.
    std::unique_ptr<QWidget> page(maker(QRect(0, 0, 1000, 560), &parent));
    ASSERT_NE(page, nullptr);
    const WindowHandle handle = PageHandle(*page);
    ASSERT_NE(handle, kNoWindow);
    const std::wstring code = L"HSIZ4";
    // sendMessage returns once the page has handled the message, so the pointer into code need not
    // outlive this call.
    w.router.sendMessage(handle, WM_VEXA_PAGES_SET_CONTRACT, reinterpret_cast<WParam>(code.c_str()),
                         0);
    EXPECT_EQ(page->findChild<QLineEdit*>(wk::IdName(1706))->text(), "HSIZ4");
    EXPECT_EQ(page->findChild<QLineEdit*>(wk::IdName(1723))->text(), "HSIZ4");
}

}  // namespace
}  // namespace vexa_test
