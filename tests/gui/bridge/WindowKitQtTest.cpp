// The window kit and the Qt side of the bridge, offscreen: the pump on the Qt event loop, the
// Win32 notification rules, Enter/Escape, topmost, close-as-hide, web addresses and programs.
#include "gui/common/WindowKit.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "StubWindows.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/MessageRouter.h"
#include "gui/common/QtMessagePump.h"

namespace {

using namespace dorvane::vexa::frontend;
using namespace dorvane::vexa::frontend::window_kit;
using namespace std::chrono_literals;

using vexa_test::ProcessEventsUntil;

TEST(QtMessagePump, ASendFromAnotherThreadIsHandledByTheQtEventLoop) {
    // This comes first in each test here because Qt needs its application object before widgets or
    // event delivery.
    vexa_test::TestApp();
    MessageRouter router;
    QtMessagePump pump(router);
    vexa_test::StubWindow window(router);
    window.answer = 5;
    auto sender = std::async(
        std::launch::async, [&] { return router.sendMessage(window.handle(), kWmUser + 1, 2, 0); });
    // Polling with a zero wait keeps this thread in the event loop. A blocking get() here would
    // stop the very thread that has to handle the message. No processPending() call appears in the
    // test, so the pump alone must move the queue.
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return sender.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(sender.get(), 5);
    EXPECT_TRUE(router.postMessage(window.handle(), kWmUser + 2, 0, 0));
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.Count(kWmUser + 2) == 1; }));
}

// Queued messages run before a repaint that was waiting already, as window messages go before
// painting: an order's answer is not held up behind the lists' repaints.
TEST(QtMessagePump, QueuedMessagesRunBeforeAWaitingRepaint) {
    vexa_test::TestApp();
    MessageRouter router;
    QtMessagePump pump(router);
    std::vector<std::string> seen;
    struct PaintNoter : QWidget {
        std::function<void()> onPaint;
        void paintEvent(QPaintEvent*) override {
            // An empty std::function throws when called, so a paint that arrives before the
            // callback is set must be passed over.
            if (onPaint) onPaint();
        }
    } widget;
    widget.onPaint = [&] { seen.push_back("paint"); };
    widget.resize(40, 40);
    widget.show();
    // The first paint has to be over before the record is cleared, or it could be taken for the
    // repaint requested below.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !seen.empty(); }));  // its first paint
    vexa_test::StubWindow window(router);
    window.onMessage = [&](unsigned, WParam, LParam) -> LResult {
        seen.push_back("message");
        return 0;
    };
    seen.clear();
    // update() only schedules a paint. The message is posted after it and must still be recorded
    // first.
    widget.update();
    ASSERT_TRUE(router.postMessage(window.handle(), kWmUser + 3, 0, 0));
    ASSERT_TRUE(ProcessEventsUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"message", "paint"}));
}

TEST(WindowKit, EditChangeFollowsEverySetAndComboSelChangeOnlyTheUser) {
    vexa_test::TestApp();
    QLineEdit edit;
    int changes = 0;
    OnEditChange(edit, [&] { ++changes; });
    SetEditText(edit, L"12");
    // QLineEdit's own textChanged stays silent when the text does not change, so this call counts
    // only because the kit notifies by itself. With the plain setText() below that makes three.
    SetEditText(edit, L"12");  // the same text still notifies
    edit.setText("13");
    EXPECT_EQ(changes, 3);

    QComboBox combo;
    combo.addItems({"A", "B", "C"});
    int picks = 0;
    OnComboSelChange(combo, [&] { ++picks; });
    // A selection made by code must not notify. Only the Down key further on, which moves from row
    // 0 to row 1, counts as a pick.
    combo.setCurrentIndex(2);
    EXPECT_EQ(picks, 0);
    combo.setCurrentIndex(0);
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(picks, 1);
}

TEST(WindowKit, TheUpArrowGivesMinusOne) {
    vexa_test::TestApp();
    UpDownControl control;
    std::vector<int> deltas;
    control.onDelta = [&](int delta) { deltas.push_back(delta); };
    control.show();
    // The buttons are found by their object names, "up" and "down", so renaming them in the
    // control breaks this test.
    QTest::mouseClick(control.findChild<QToolButton*>("up"), Qt::LeftButton);
    QTest::mouseClick(control.findChild<QToolButton*>("down"), Qt::LeftButton);
    EXPECT_EQ(deltas, (std::vector<int>{-1, 1}));
    EXPECT_TRUE(IsUpDelta(deltas[0]));
    EXPECT_FALSE(IsUpDelta(deltas[1]));
}

TEST(WindowKit, EnterAndEscapeGoToTheirHandlersAndNeverCloseTheWindowByThemselves) {
    vexa_test::TestApp();
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    int enters = 0;
    // Enter has a handler and Escape has none. A plain QDialog closes on Escape, so the filter
    // must hold the key back even without a handler.
    new EnterEscapeFilter(
        dialog,
        [&] {
            ++enters;
            return true;
        },
        nullptr);
    dialog.show();
    edit->setFocus();
    // Return and the keypad's Enter are different Qt keys, and both must reach the same handler,
    // hence two calls.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(enters, 2);
    EXPECT_TRUE(dialog.isVisible());
    // Zero rules out accept(), whose result is 1. A reject would leave zero too, which is why
    // visibility is checked as well.
    EXPECT_EQ(dialog.result(), 0);
}

// A shown window changes its place in the stack without being hidden and shown again: under a
// window manager the window shown again and hidden at once could be lost for good. Its native
// window carries the flag, then and after it is hidden and shown again.
TEST(WindowKit, TopmostToggleKeepsPlaceAndVisibilityAndCloseHides) {
    vexa_test::TestApp();
    QWidget window;
    window.setGeometry(40, 50, 200, 100);
    window.show();
    // A widget has no native window until it is created, which show() does here. The pointer is
    // kept to prove later that the toggles did not replace it.
    ASSERT_NE(window.windowHandle(), nullptr);
    QWindow* const native = window.windowHandle();
    vexa_test::ShowHideRecorder recorder;
    // Installed after the first show() and removed before the deliberate hide() below, so the
    // recorder sees only events caused by the two toggles.
    window.installEventFilter(&recorder);
    const QRect before = window.geometry();
    SetTopmost(window, true);
    EXPECT_TRUE(IsTopmost(window));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
    EXPECT_TRUE(native->flags().testFlag(Qt::WindowStaysOnTopHint));
    SetTopmost(window, false);
    EXPECT_FALSE(IsTopmost(window));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(native->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(recorder.seen.empty()) << recorder.seen.size() << " hide and show events";
    EXPECT_EQ(window.windowHandle(), native);
    window.removeEventFilter(&recorder);

    window.hide();
    // Here the flag is set while the window is hidden and has to reach the native window at the
    // next show(). The handle is fetched again instead of relying on the earlier pointer.
    SetTopmost(window, true);
    window.show();
    EXPECT_TRUE(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.geometry(), before);

    int hidden = 0;
    InstallCloseAsHide(window, [&] { ++hidden; });
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(hidden, 1);
    window.show();  // still alive and usable
    EXPECT_TRUE(window.isVisible());
}

TEST(DesktopServices, OnlyHttpAndHttpsAddressesReachTheLauncher) {
    vexa_test::TestApp();
    // Stands in for the system's launcher and reports success each time, so a false from
    // OpenWebPage comes from the address check and not from the launch.
    struct Recorder : UrlLauncher {
        std::vector<std::wstring> opened;
        bool openUrl(const std::wstring& url) override {
            opened.push_back(url);
            return true;
        }
    } recorder;
    // The launcher is shared by the whole program and this one is a local object, so the previous
    // one must be put back before the test ends. The checks in between are EXPECTs, which do not
    // leave the test early.
    UrlLauncher* previous = SetUrlLauncher(&recorder);
    const struct {
        const wchar_t* url;
        bool web;
    } cases[] = {
        {L"http://example.com/a?b=1", true}, {L"HTTPS://example.com", true},
        {L"file:///etc/passwd", false},      {L"javascript:alert(1)", false},
        {L"ftp://example.com", false},       {L"http:///no-host", false},
        {L"/usr/bin/xterm", false},          {L"", false},
        {L"mailto:a@example.com", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWebAddress(c.url), c.web) << QString::fromWCharArray(c.url).toStdString();
        EXPECT_EQ(OpenWebPage(c.url), c.web);
    }
    EXPECT_EQ(recorder.opened.size(), 2u);
    SetUrlLauncher(previous);
}

TEST(DesktopServices, AProgramStartsFromItsArgumentVectorWithoutAShell) {
    vexa_test::TestApp();
    // The process id keeps test programs running at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("vexa-starter-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(folder);
    // A shell would split this name at the space and run "touch pwned" after the semicolon. Passed
    // as one argument, it is simply the name of one file. The stray file is looked for both in the
    // folder and in the current directory.
    const auto file = folder / "a b;touch pwned";
    ASSERT_TRUE(StartProgram(L"/usr/bin/touch", {file.wstring()}));
    // A successful start does not mean that touch has finished, so the file is waited for.
    ASSERT_TRUE(ProcessEventsUntil([&] { return std::filesystem::exists(file); }));
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(StartProgram(L"", {}));
    std::filesystem::remove_all(folder);
}

}  // namespace
