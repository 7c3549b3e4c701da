// The embedded browser view over a recording engine, and the news, contract-information,
// message and chart pages and the installer dialog on the offscreen platform, driven through
// their widgets; screenshots under build/<preset>/screenshots/info.
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "FakeAgent.h"
#include "Fakes.h"
#include "InfoPagesSupport.h"
#include "InfoTestSupport.h"
#include "QtTestApp.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/WindowKit.h"
#include "gui/controls/ButtonEx.h"
#include "gui/info/ChartPage.h"
#include "gui/info/ContractInfoViewFrm.h"
#include "gui/info/MessagePage.h"
#include "gui/info/NewsPage.h"
#include "gui/services/dialogs/BrowserData.h"
#include "platform/TextCodec.h"

namespace vexa_test {
namespace {

using namespace window_kit;

// Drives the browser view and the pages through their real widgets, while recorders stand in for
// the browser engine, the bridge, the agent, the modal dialog loop, the file chooser and the
// program starter. Browser tests create a view, run the event loop until it reports ready, then
// read the navigations and bounds from the surface the engine made. Chart tests click the page's
// button, let a script act on the installer dialog, and check what was opened, started or told.
// View ids count up through the whole process, so the id test has to stay first.
void SaveScreenshot(QWidget& widget, const char* name) {
    QDir().mkpath(QStringLiteral(VEXA_SCREENSHOT_DIR));
    const QString path = QStringLiteral(VEXA_SCREENSHOT_DIR "/") + QString::fromLatin1(name);
    EXPECT_TRUE(Grab(widget).save(path)) << name;
}

// Widgets carry their control id as object name, and that is what is searched for. findChild gives
// null when no child of type W has the id, and callers use the result directly, so both id and
// type must match.
template <typename W>
W* Control(QWidget& root, int id) {
    return root.findChild<W*>(QString::number(id));
}

struct CountingListener : CBrowserView::CBrowserViewHandler {
    int ready = 0;
    // Runs inside the ready callback, after the count has been raised, so a test can navigate at
    // the earliest moment the view allows it.
    std::function<void()> onReady;
    void OnWebViewReady() override {
        ++ready;
        if (onReady) onReady();
    }
};

struct BrowserViewTest : ::testing::Test {
    // The application first: the members below hold widgets.
    QApplication& app = TestApp();
    InfoEnvironment env;
    // Its made list holds one entry for each browser created, in order, with the folder and the
    // clearing flag it was given. A failed creation adds none.
    FakeEngine engine;
    CapturedLog log;
    // Parent of most views, which Qt deletes with it. As the last member it is destroyed first,
    // while the engine and the log still exist.
    QWidget host;
};

// First in this file: the first views of the process take the first ids.
TEST_F(BrowserViewTest, ViewsTakeConsecutiveIdsFrom3000) {
    CountingListener listener;
    auto* first = CBrowserView::CreateBrowserView(&host, &listener, BrowserDataFolder());
    auto* second = CBrowserView::CreateBrowserView(&host, &listener, BrowserDataFolder());
    EXPECT_EQ(first->controlId(), 3000);
    EXPECT_EQ(second->controlId(), 3001);
    // The id doubles as the object name, so a view can be found by number like the other controls.
    EXPECT_EQ(first->objectName(), QStringLiteral("3000"));
}

TEST_F(BrowserViewTest, ReadyComesFromTheEventLoopAndOnlyThenNavigates) {
    host.resize(300, 200);
    CountingListener listener;
    CBrowserView* view = nullptr;
    // Captures the pointer by reference because it is still null here. This works because ready
    // comes from the event loop, after CreateBrowserView has returned and set it.
    listener.onReady = [&] { view->Navigate(L"https://ready.example.com/"); };
    view = CBrowserView::CreateBrowserView(&host, &listener, BrowserDataFolder());
    ASSERT_EQ(engine.made.size(), 1u);
    FakeSurface& surface = *engine.made[0].surface;
    // A new view fills its parent's contents without a call to Resize.
    EXPECT_EQ(view->geometry(), host.contentsRect());
    // Not ready yet: dropped.
    view->Navigate(L"https://early.example.com/");
    EXPECT_EQ(listener.ready, 0);
    EXPECT_TRUE(surface.navigations.empty());
    ASSERT_TRUE(ProcessEventsUntil([&] { return listener.ready == 1; }));
    // The early address was dropped, not queued, so the one given in the ready callback is all
    // that arrives.
    EXPECT_EQ(surface.navigations, std::vector<std::wstring>{L"https://ready.example.com/"});
    EXPECT_EQ(surface.lockDowns, 1);
    ASSERT_FALSE(surface.bounds.empty());
    // The surface gets its size when it becomes ready, not before.
    EXPECT_EQ(surface.bounds.back(), view->contentsRect());
    // One more pass of the event loop shows that ready isn't reported a second time.
    QApplication::processEvents();
    EXPECT_EQ(listener.ready, 1);
}

TEST_F(BrowserViewTest, NewWindowsOpenInPlaceForWebAddressesOnly) {
    CountingListener listener;
    CBrowserView::CreateBrowserView(&host, &listener, BrowserDataFolder());
    ASSERT_TRUE(ProcessEventsUntil([&] { return listener.ready == 1; }));
    FakeSurface& surface = *engine.made[0].surface;
    struct Case {
        std::wstring url;
        // True for http and https, whatever the host or port; the other schemes are dropped and
        // their address is logged.
        bool followed;
    } cases[] = {
        {L"https://popup.example.com/page", true},
        {L"http://127.0.0.1:8080/x", true},
        {L"file:///etc/passwd", false},
        {L"javascript:alert(1)", false},
        {L"about:blank", false},
    };
    for (const Case& c : cases) {
        // Cleared each round so that the count belongs to this case. The log is not cleared, so
        // the addresses must differ for the check on it to hold.
        surface.navigations.clear();
        surface.RequestNewWindow(c.url);
        EXPECT_EQ(surface.navigations.size(), c.followed ? 1u : 0u) << c.url;
        EXPECT_EQ(log.Has(c.url), !c.followed) << c.url;
    }
    // Still one browser: a followed popup loads in the existing surface instead of making another.
    EXPECT_EQ(engine.made.size(), 1u);
}

TEST_F(BrowserViewTest, ResizeBeforeReadyOnlyMovesTheView) {
    QWidget parent;
    parent.setGeometry(0, 0, 400, 300);
    CountingListener listener;
    auto* view = CBrowserView::CreateBrowserView(&parent, &listener, BrowserDataFolder());
    FakeSurface& surface = *engine.made[0].surface;
    view->Resize(QRect(20, 30, 200, 100));
    // Just the size is taken from the rectangle: the offset 20, 30 is dropped and the view stays
    // at its parent's corner.
    EXPECT_EQ(view->geometry(), QRect(0, 0, 200, 100));
    EXPECT_TRUE(surface.bounds.empty());
    ASSERT_TRUE(ProcessEventsUntil([&] { return listener.ready == 1; }));
    // Once ready, the same call moves the view and passes the rectangle on to the surface.
    view->Resize(QRect(0, 0, 250, 120));
    EXPECT_EQ(surface.bounds.back(), QRect(0, 0, 250, 120));
    EXPECT_EQ(view->geometry(), QRect(0, 0, 250, 120));
}

TEST_F(BrowserViewTest, DataIsClearedWhenTheLastClearingIsMoreThanFifteenDaysOld) {
    TestClock clock;
    clock.SetLocal(2025, 3, 1);
    const std::wstring folder = BrowserDataFolder();
    CountingListener listener;
    CBrowserView::CreateBrowserView(&host, &listener, folder);  // never cleared: clears
    // 14 days since the clearing, which is within the limit of 15, so the second view keeps the
    // data.
    clock.AdvanceSeconds(14 * 24 * 3600);
    CBrowserView::CreateBrowserView(&host, &listener, folder);
    clock.AdvanceSeconds(2 * 24 * 3600);  // 16 days after the first
    CBrowserView::CreateBrowserView(&host, &listener, folder);
    // No time has passed since the third view cleared the data, so the clearing date was renewed
    // and this one must not clear again.
    CBrowserView::CreateBrowserView(&host, &listener, folder);
    ASSERT_EQ(engine.made.size(), 4u);
    EXPECT_TRUE(engine.made[0].clearFirst);
    EXPECT_FALSE(engine.made[1].clearFirst);
    EXPECT_TRUE(engine.made[2].clearFirst);
    EXPECT_FALSE(engine.made[3].clearFirst);
    for (const auto& made : engine.made) EXPECT_EQ(made.folder, folder);
}

// Without a browser the view says so in its area, once, with the reason, rather than staying
// an empty frame.
TEST_F(BrowserViewTest, WithoutABrowserTheViewSaysWhy) {
    // Collects the text of the labels showing in the view. The host is never shown, so isVisible
    // would be false for them; isVisibleTo asks whether they would show if the view did.
    const auto shownText = [](CBrowserView& view) {
        QStringList texts;
        for (const QLabel* label : view.findChildren<QLabel*>())
            if (label->isVisibleTo(&view)) texts << label->text();
        return texts;
    };
    host.resize(400, 300);
    // Creation still returns a view. Navigate and Resize must cope with having no browser behind
    // them.
    engine.fail = true;
    CountingListener listener;
    auto* view = CBrowserView::CreateBrowserView(&host, &listener, BrowserDataFolder());
    view->Navigate(L"https://x.example.com/");
    view->Resize(QRect(0, 0, 380, 280));
    QApplication::processEvents();
    EXPECT_EQ(listener.ready, 0);
    EXPECT_FALSE(view->isReady());
    // Comparing the whole list also proves that the message appears once, however many calls were
    // made on the view.
    EXPECT_EQ(
        shownText(*view),
        QStringList{QStringLiteral("The page cannot be shown: the browser cannot start here.")});
    // No private folder: no browser is asked for.
    engine.fail = false;
    auto* noFolder = CBrowserView::CreateBrowserView(&host, &listener, L"");
    // Neither the failed attempt nor the one without a folder leaves a browser behind.
    EXPECT_TRUE(engine.made.empty());
    EXPECT_TRUE(log.Has(L"no private data folder"));
    EXPECT_EQ(shownText(*noFolder),
              QStringList{QStringLiteral(
                  "The page cannot be shown: the browser has no private data folder.")});
    // With a browser, nothing is said.
    auto* working = CBrowserView::CreateBrowserView(&host, &listener, BrowserDataFolder());
    QApplication::processEvents();
    EXPECT_TRUE(working->isReady());
    // The message labels must not stay visible in a view whose browser did start.
    EXPECT_TRUE(shownText(*working).isEmpty());
}

// ---- news page

TEST_F(BrowserViewTest, NewsPageMakesItsBrowserOnTheFirstShowOnly) {
    env.Settings("[Pages]\nNewsHost=https://news.example.com\n");
    FakeBridge bridge;
    QWidget tabs;
    tabs.resize(663, 531);
    // CreatePage puts the page under tabs, which then owns it, so it needs no delete.
    auto* page = new NewsPage(bridge);
    page->CreatePage(QRect(0, 0, 663, 531), &tabs);
    EXPECT_EQ(page->parentWidget(), &tabs);
    EXPECT_EQ(Control<QLabel>(*page, NewsPage::kHeading)->text(), QStringLiteral("Market News"));
    EXPECT_EQ(page->browserView(), nullptr);
    EXPECT_TRUE(engine.made.empty());

    // The browser is made in answer to this message, not by CreatePage, so a page that is never
    // opened costs no engine.
    bridge.router.sendMessage(page->handle(), WM_VEXA_PAGE_SHOWN, 0, 0);
    ASSERT_EQ(engine.made.size(), 1u);
    EXPECT_EQ(engine.made[0].folder, BrowserDataFolder());
    CBrowserView* view = page->browserView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), Control<QGroupBox>(*page, NewsPage::kFrame));
    ASSERT_TRUE(ProcessEventsUntil([&] { return view->isReady(); }));
    // The address is the configured host followed by a fixed path.
    EXPECT_EQ(engine.made[0].surface->navigations,
              std::vector<std::wstring>{L"https://news.example.com/marketnews/index.asp"});

    // Hiding and showing again must keep the same view, and with it the page the user had open.
    bridge.router.sendMessage(page->handle(), WM_VEXA_PAGE_HIDDEN, 0, 0);
    bridge.router.sendMessage(page->handle(), WM_VEXA_PAGE_SHOWN, 0, 0);
    EXPECT_EQ(engine.made.size(), 1u);
    EXPECT_EQ(page->browserView(), view);

    tabs.show();
    page->show();
    SaveScreenshot(tabs, "news-page.png");
    page->resize(600, 500);
    // The view sits in the page's frame, yet a resize of the page must reach it with the full new
    // size.
    EXPECT_EQ(view->geometry(), QRect(0, 0, 600, 500));
}

// ---- contract-information window

TEST_F(BrowserViewTest, ContractWindowTitleAddressAndCloseNotice) {
    FakeBridge bridge;
    // Lives on the stack, so closing it must not delete it; its handle is read again after close.
    ContractInfoViewFrm window(bridge);
    window.CreateModeless(nullptr, L"Mini Dow Futures", L"CBOT/YM2503",
                          L"https://info.example.com/en-us/product-and-service/foreign-futures/"
                          L"contract/?id=42",
                          BrowserDataFolder());
    // The two leading spaces are part of the expected title.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("  Mini Dow Futures"));
    EXPECT_EQ(window.GetContractCode(), L"CBOT/YM2503");
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(window.parentWidget(), nullptr);
    ASSERT_EQ(engine.made.size(), 1u);
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.browserView()->isReady(); }));
    EXPECT_EQ(engine.made[0].surface->navigations,
              std::vector<std::wstring>{L"https://info.example.com/en-us/product-and-service/"
                                        L"foreign-futures/contract/?id=42"});
    window.show();
    SaveScreenshot(window, "contract-info-window.png");
    window.close();
    ASSERT_EQ(bridge.notices.size(), 1u);
    EXPECT_EQ(bridge.notices[0].message, WM_VEXA_CONTRACT_INFO_CLOSED);
    // The notice carries the handle, which lets the receiver tell which of several windows was
    // closed.
    EXPECT_EQ(bridge.notices[0].window, window.handle());
}

// ---- message page

TEST(MessagePageTest, ShowsTheProvidersMessagesAndTheAgreementReadOnly) {
    // There is no fixture here, so the application has to be created before the first widget.
    TestApp();
    auto agent = MakeApi<FakeAgent>();
    agent->textList = L"2025-03-01 Holiday trading hours\n2025-02-28 System maintenance";
    agent->messageText = L"By using this service you agree to the terms.";
    QWidget tabs;
    tabs.resize(663, 531);
    auto* page =
        new MessagePage(qmx::ZqSharedPtrT<api::IAgent>(agent.Get()), FontSpec{L"Tahoma", 13, 400});
    page->CreatePage(QRect(0, 0, 663, 531), &tabs);
    // Both texts are the agent's as they stood when the page was created.
    EXPECT_EQ(page->messagesText(), agent->textList);
    EXPECT_EQ(page->agreementText(), agent->messageText);
    EXPECT_TRUE(page->messagesBox()->isReadOnly());
    EXPECT_TRUE(page->agreementBox()->isReadOnly());
    EXPECT_EQ(Control<QLabel>(*page, MessagePage::kMessagesCaption)->text(),
              QStringLiteral("Message from Service Provider"));
    EXPECT_EQ(Control<QLabel>(*page, MessagePage::kAgreementCaption)->text(),
              QStringLiteral("Agreement"));
    // Typing changes nothing; later texts of the agent are not taken.
    page->messagesBox()->setFocus();
    // Sends real key events to the focused box, so this tests the behaviour and not just the
    // read-only flag.
    QTest::keyClicks(page->messagesBox(), "typed");
    agent->textList = L"another";
    // Asks the agent again after its text has changed; the page must keep the text it took at
    // creation.
    agent->getTextList(true);
    EXPECT_EQ(page->messagesText(),
              L"2025-03-01 Holiday trading hours\n2025-02-28 System maintenance");
    tabs.show();
    SaveScreenshot(tabs, "message-page.png");
}

// ---- chart page and installer dialog

struct ScriptedRunner : DialogRunner {
    // Plays the user: it receives the dialog once it is shown and may click in it.
    std::function<void(QDialog&)> script;
    int runs = 0;
    DialogRunner* previous;
    // Puts itself in place of the current runner and remembers that one. The destructor puts it
    // back, so nested runners must be destroyed in reverse order.
    ScriptedRunner() : previous(SetDialogRunner(this)) {}
    ~ScriptedRunner() override { SetDialogRunner(previous); }
    // No modal loop is entered, so a test cannot hang on an open dialog: it is shown, the script
    // runs, and control returns.
    int runModal(QDialog& dialog) override {
        ++runs;
        dialog.show();
        QApplication::processEvents();
        if (script) script(dialog);
        // A dialog that the script leaves open gives 0, the value a QDialog starts with.
        return dialog.result();
    }
};

struct ScriptedChooser : ProgramFileChooser {
    // Handed out in order, one for each call. Once they run out, further calls count as cancelled
    // too, so a test without answers never gets a file.
    std::vector<std::wstring> answers;  // empty text: cancelled
    int asked = 0;
    ProgramFileChooser* previous;
    ScriptedChooser() : previous(SetProgramFileChooser(this)) {}
    ~ScriptedChooser() override { SetProgramFileChooser(previous); }
    bool chooseProgramFile(std::wstring& path) override {
        const std::wstring answer =
            asked < static_cast<int>(answers.size()) ? answers[asked] : std::wstring();
        ++asked;
        // A cancelled choice leaves the caller's path as it was.
        if (answer.empty()) return false;
        path = answer;
        return true;
    }
};

struct ChartTest : ::testing::Test {
    // Makes sure the application exists before a test body creates its first widget.
    ChartTest() { TestApp(); }
    InfoEnvironment env;
    RecordingLauncher launcher;
    RecordingStarter starter;
    // The runner and the chooser install themselves when the fixture is built and are taken out
    // again when it is destroyed.
    ScriptedRunner runner;
    ScriptedChooser chooser;
    ScopedPresenter messages;
    CapturedLog log;
};

TEST_F(ChartTest, InstallerDialogShowsItsLinkAndButton) {
    ChartInstallWizardFrm dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Get Dorvane Chart"));
    EXPECT_EQ(Control<QGroupBox>(dialog, ChartInstallWizardFrm::kDownloadGroup)->title(),
              QStringLiteral("Download Link"));
    EXPECT_EQ(Control<QGroupBox>(dialog, ChartInstallWizardFrm::kInstalledGroup)->title(),
              QStringLiteral("Already install New Dorvane Chart"));
    QLabel* link = dialog.link();
    EXPECT_EQ(link->text(), QStringLiteral("Download New Dorvane Chart"));
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(dialog.selectButton()->text(), QStringLiteral("Select the EXE"));
    // The captions fit their controls.
    EXPECT_LE(link->fontMetrics().horizontalAdvance(link->text()), link->width());
    SaveScreenshot(dialog, "chart-installer.png");
}

TEST_F(ChartTest, DownloadLinkOpensTheBrowserAndLaunchesNothing) {
    // The default path names no file, so the click on the chart button leads to the installer
    // dialog instead of a start.
    env.Settings(
        "[Pages]\nChartDefaultPath=/nowhere/Kurvex\n"
        "ChartDownload=https://dl.example.com/setup.run\n");
    runner.script = [](QDialog& dialog) {
        // The cast relies on the chart page running no other kind of dialog here.
        auto& wizard = static_cast<ChartInstallWizardFrm&>(dialog);
        QTest::mouseClick(wizard.link(), Qt::LeftButton);
    };
    ChartPage page;
    page.CreatePage(QRect(0, 0, 663, 531), nullptr);
    QTest::mouseClick(page.chartButton(), Qt::LeftButton);
    EXPECT_EQ(runner.runs, 1);
    EXPECT_EQ(launcher.opened, std::vector<std::wstring>{L"https://dl.example.com/setup.run"});
    // The link hands over an address but no program, so nothing may be started once the dialog
    // returns.
    EXPECT_TRUE(starter.started.empty());
}

TEST_F(ChartTest, SelectTheExeTakesOnlyAnExecutableFile) {
    // The permission bits set the two files apart: 0755 may be executed, 0644 may not.
    const std::string program = env.MakeFile("Dorvane/Kurvex", 0755);
    const std::string text = env.MakeFile("Dorvane/readme.txt", 0644);
    env.Settings("[Pages]\nChartDefaultPath=/nowhere/Kurvex\nChartLaunchValue=12345abcdefghi\n");
    // The refused text file comes first and the program second, so one dialog run covers both
    // outcomes.
    chooser.answers = {::vexa::platform::Utf8ToWide(text), ::vexa::platform::Utf8ToWide(program)};
    bool stayedOpen = false;
    runner.script = [&](QDialog& dialog) {
        auto& wizard = static_cast<ChartInstallWizardFrm&>(dialog);
        QTest::mouseClick(wizard.selectButton(), Qt::LeftButton);
        // Read between the two clicks: after the refused file the dialog must still be showing and
        // have no result yet.
        stayedOpen = wizard.isVisible() && wizard.result() == 0;
        QTest::mouseClick(wizard.selectButton(), Qt::LeftButton);
    };
    // The language goes into the start arguments, where Simplified Chinese must appear as 1. It
    // has to be set before the click, which runs the dialog and the start to their end.
    SetLanguage(kLanguageSimplifiedChinese);
    ChartPage page;
    QTest::mouseClick(page.chartButton(), Qt::LeftButton);
    // Restored before the checks, because a failing ASSERT leaves the test at once and later tests
    // would run in the wrong language.
    SetLanguage(kLanguageEnglish);
    EXPECT_TRUE(stayedOpen);
    // The one message is for the text file. Its wording isn't compared here, as the language was
    // switched.
    EXPECT_EQ(messages.presenter.shown.size(), 1u);
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0].program, ::vexa::platform::Utf8ToWide(program));
    EXPECT_EQ(starter.started[0].arguments, ChartArguments(L"12345abcdefghi", 1));
}

// The chart button never fails in silence: a program that is there but cannot be started, or
// no launch value to start it with, is told in a message, and nothing starts.
TEST_F(ChartTest, AProgramThatCannotBeStartedIsToldInAMessage) {
    const std::string program = env.MakeFile("Dorvane/Kurvex", 0755);
    const std::string text = env.MakeFile("Dorvane/Kurvex.txt", 0644);
    struct Case {
        const char* what;
        std::string settings;
        std::wstring message;
    };
    // In both cases the file exists. The first lacks the execute permission; the second has it,
    // but its settings carry no launch value.
    const Case cases[] = {
        {"not a program", "ChartDefaultPath=" + text + "\nChartLaunchValue=12345abcdefghi\n",
         L"The chosen file is not a program that can be started."},
        {"no launch value", "ChartDefaultPath=" + program + "\n",
         L"The charting program cannot be started: no launch value is set for it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so the launch value of the first must not carry over into
        // the second.
        env.Settings("[Pages]\n" + c.settings);
        // The presenter is shared by both cases, and the check below compares its whole list.
        messages.presenter.shown.clear();
        ChartPage page;
        QTest::mouseClick(page.chartButton(), Qt::LeftButton);
        EXPECT_EQ(runner.runs, 0);  // the program was found: no installer
        EXPECT_TRUE(starter.started.empty());
        EXPECT_EQ(messages.presenter.shown, std::vector<std::wstring>{c.message});
    }
}

// Nothing is clicked, so the page needs no program path or launch value to be drawn.
TEST_F(ChartTest, ChartPageScreenshot) {
    QWidget tabs;
    tabs.resize(663, 531);
    auto* page = new ChartPage;
    page->CreatePage(QRect(0, 0, 663, 531), &tabs);
    EXPECT_EQ(page->chartButton()->text(), QStringLiteral("Dorvane Chart 3.5"));
    tabs.show();
    SaveScreenshot(tabs, "chart-page.png");
}

}  // namespace
}  // namespace vexa_test
