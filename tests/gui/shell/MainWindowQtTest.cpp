// The main frame and view offscreen over the test kit's agent: the fixed frame size per display
// class, the tab activity marks of order updates, the hot keys reaching the hot-key windows and
// the focused field, and the updater hand-off.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <typeinfo>
#include <vector>

#include "CaptionCheck.h"
#include "FakeAgent.h"
#include "Fakes.h"
#include "HeldBoxes.h"
#include "QtTestApp.h"
#include "StubWindows.h"
#include "WindowOwners.h"
#include "gui/alerts/PriceAlertPage.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/ApiViews.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/QuestionFocus.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/MainUXMessageHub.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/info/ContractInfoViewFrm.h"
#include "gui/orderbook/InstallOrderBookWindows.h"
#include "gui/orderbook/OrderBookPages.h"
#include "gui/orders/windows/InstallOrderWindows.h"
#include "gui/services/dialogs/SystemBoxes.h"
#include "gui/services/orders/OrderActionHelper.h"
#include "gui/services/orders/RequestLedger.h"
#include "gui/services/windowkit/InfoDialogKit.h"
#include "gui/services/windowkit/PopupWindows.h"
#include "gui/settings/ApiSettingsAgent.h"
#include "gui/settings/LocalOCOSettingFrm.h"
#include "gui/settings/SettingsWindows.h"
#include "gui/shell/MainFrame.h"
#include "gui/shell/MainView.h"
#include "gui/shell/VEXAApp.h"
#include "platform/Clock.h"
#include "tests/platform/TempDir.h"

namespace {

using namespace dorvane::vexa::frontend;
using namespace vexa_test;
namespace fs = std::filesystem;

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        FakeFoundationQuery::QueryResult() = 0;
        FakeFoundationQuery::Installed() = MakeApi<FakeFoundationFactory>();
        agents = MakeApi<FakeAgentFactory>();
        FakeFoundationQuery::Installed()->foundation->factory = agents.Get();
        StartOptions options = PresetStartOptions();
        ASSERT_EQ(executor.startup(options, &FakeFoundationQuery::Query), 0);
        agent = agents->agent;
    }
    void TearDown() override {
        executor.shutdown();
        FakeFoundationQuery::Installed() = {};
    }

    // The program's main view in `frame`, made as the program makes it, for the agent's login.
    CVEXAView* OpenView(TabPageMakers& makers, CMainFrame& frame) {
        controller.configure(L"DEMO01",
                             qmx::ZqSharedPtrT<api::IAccountProfile>(agent->profile.Get()), false);
        InstallWindowMakers(makers, controller, executor);
        auto* view = new CVEXAView(controller, executor, makers);
        frame.setView(view);
        view->OnInitialUpdate();
        return view;
    }

    // The main view in `frame` with no tab pages.
    CVEXAView* BareView(CMainFrame& frame) {
        auto* view = new CVEXAView(controller, executor, {});
        frame.setView(view);
        view->OnInitialUpdate();
        return view;
    }

    MessageRouter router;
    AgentExecutor executor{router};
    ApplicationController controller;
    qmx::ZqSharedPtrT<FakeAgentFactory> agents;
    qmx::ZqSharedPtrT<FakeAgent> agent;
};

TEST_F(MainWindow, FrameSizeIsFixedByDisplayClass) {
    const struct {
        int displayClass;
        QSize size;
    } cases[] = {{0, {1024, 770}}, {1, {1190, 950}}, {2, {1024, 770}}, {4, {1024, 770}}};
    for (const auto& c : cases) {
        controller.getUIMetrics().SetDisplayClass(c.displayClass);
        CMainFrame frame(controller, executor);
        frame.show();
        EXPECT_EQ(frame.size(), c.size) << c.displayClass;
        frame.resize(600, 400);  // dragging a border changes nothing
        EXPECT_EQ(frame.size(), c.size) << c.displayClass;
        EXPECT_EQ(frame.minimumSize(), frame.maximumSize());
    }
}

// At exit a request whose answer never came is named with the exit question: the trader knows
// which orders to look for after the next login. Once its outcome is known it is no longer named.
TEST_F(MainWindow, TheExitQuestionNamesTheRequestsWhoseOutcomeIsUnknown) {
    TempDir data;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", data.path().string()};
    agent->AddAccount(L"ACC1", true);
    auto order = MakeApi<FakeSingleOrder>();
    order->action = 1;
    order->contractCode = L"HSIZ4";
    order->account = L"ACC1";
    order->side = 1u;
    order->price = 20000;
    order->quantity = 3u;
    const qmx::ZqSharedPtrT<api::ISingleOrder> request(order.Get());
    Requests().Clear();
    Requests().NoteSend(*agent, request);
    Requests().Answer(request.Get(), RequestAnswer::kUnknown);
    ScopedPresenter boxes;
    boxes.presenter.answer = kIdCancel;  // stays
    {
        CMainFrame frame(controller, executor);
        frame.close();
        ASSERT_EQ(boxes.presenter.shown.size(), 1u);
        const std::wstring& asked = boxes.presenter.shown[0];
        EXPECT_NE(asked.find(LoadLocalizedString(kTextUnknownAtExit)), std::wstring::npos) << asked;
        EXPECT_NE(asked.find(L"BUY 3 @ 20000 HSIZ4 ACC1"), std::wstring::npos) << asked;
        EXPECT_NE(asked.find(LoadLocalizedString(kTextExitQuestion)), std::wstring::npos) << asked;
    }
    Requests().Answer(request.Get(), RequestAnswer::kSettled);
    boxes.presenter.shown.clear();
    {
        CMainFrame frame(controller, executor);
        frame.close();
        EXPECT_EQ(boxes.presenter.shown,
                  std::vector<std::wstring>{LoadLocalizedString(kTextExitQuestion)});
    }
    Requests().Clear();
}

// Every line of a box is seen whole in its window: the exit question naming many requests whose
// answer never came (the program's own confirmation box), and the next start's box telling what
// each became (a message box). Measured as shown, offscreen.
TEST_F(MainWindow, TheBoxesOfUnknownRequestsShowTheirTextWhole) {
    struct Measure : window_kit::DialogRunner {
        Measure() : previous(window_kit::SetDialogRunner(this)) {}
        ~Measure() override { window_kit::SetDialogRunner(previous); }
        int runModal(QDialog& box) override {
            box.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
            QCoreApplication::processEvents();
            const QRect inside = box.rect();
            for (const QLabel* label : box.findChildren<QLabel*>()) {
                if (!label->isVisible() || label->text().isEmpty()) continue;
                ++labels;
                const QString text = label->text();
                texts.push_back(text.toStdWString());
                const QRect room = label->contentsRect();
                const int wrap = label->wordWrap() ? Qt::TextWordWrap : 0;
                const QRect needed =
                    QFontMetrics(label->font()).boundingRect(room, wrap | label->alignment(), text);
                EXPECT_LE(needed.height(), room.height()) << "lines cut off at the bottom";
                EXPECT_LE(needed.width(), room.width()) << "cut off at the side";
                const QRect at(label->mapTo(&box, QPoint(0, 0)), label->size());
                EXPECT_TRUE(inside.contains(at)) << "the text lies outside the box";
                for (const QAbstractButton* button : box.findChildren<QAbstractButton*>()) {
                    if (button->isVisible()) {
                        EXPECT_FALSE(
                            QRect(button->mapTo(&box, QPoint(0, 0)), button->size()).intersects(at))
                            << "a button covers the text";
                    }
                }
            }
            box.grab().save(QString::fromStdString(std::string(VEXA_SCREENSHOT_DIR) +
                                                   "/unknown-requests-" + std::to_string(++shots) +
                                                   ".png"));
            box.hide();
            return QDialog::Rejected;
        }
        int labels = 0;
        int shots = 0;
        std::vector<std::wstring> texts;
        window_kit::DialogRunner* previous;
    } measure;
    PlainMessageBoxes plain;
    SystemBoxPresenter presenter(&plain);
    UserMessagePresenter* before = SetUserMessagePresenter(&presenter);

    agent->AddAccount(L"ACC1", true);
    std::vector<qmx::ZqSharedPtrT<api::ISingleOrder>> requests;
    Requests().Clear();
    for (int i = 0; i < 12; ++i) {
        auto order = MakeApi<FakeSingleOrder>();
        order->action = 1;
        order->contractCode = L"HSIZ4";
        order->account = L"ACC1";
        order->side = i % 2 == 0 ? 1u : 2u;
        order->price = 20000 + i;
        order->quantity = 3u;
        requests.emplace_back(order.Get());
        Requests().NoteSend(*agent, requests.back());
        Requests().Answer(requests.back().Get(), RequestAnswer::kUnknown);
    }
    {
        CMainFrame frame(controller, executor);
        frame.close();  // "No" (the box's run ends unanswered): the program stays
    }
    std::wstring settled = LoadLocalizedString(kTextCarriedSettled);
    for (int i = 0; i < 12; ++i)
        settled += L"\nBUY 3 @ " + std::to_wstring(20000 + i) + L" HSIZ4 ACC1: " +
                   LoadLocalizedString(kTextCarriedAmbiguous);
    ShowMessage(settled);
    SetUserMessagePresenter(before);
    Requests().Clear();
    ASSERT_EQ(measure.texts.size(), 2u);
    EXPECT_NE(measure.texts[0].find(L"SELL 3 @ 20011 HSIZ4 ACC1"), std::wstring::npos);
    EXPECT_EQ(measure.texts[1], settled);
}

// "Orders could not be recovered" waiting its turn while a later recovery is answered is stale:
// it is never shown.
TEST_F(MainWindow, ANotRecoveredBoxOvertakenByAnAnsweredRecoveryIsNotShown) {
    TempDir data;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", data.path().string()};
    TabPageMakers makers;
    CMainFrame frame(controller, executor);
    CVEXAView* view = OpenView(makers, frame);
    ScopedPresenter boxes;
    const std::wstring notRecovered = LoadLocalizedString(9470);
    view->OnOrderRecovery(false);
    view->OnOrderRecovery(true);
    router.processPending();
    RunQueuedBoxes();
    EXPECT_EQ(std::count(boxes.presenter.shown.begin(), boxes.presenter.shown.end(), notRecovered),
              0);
    // Not overtaken, it is shown.
    view->OnOrderRecovery(false);
    router.processPending();
    RunQueuedBoxes();
    EXPECT_EQ(std::count(boxes.presenter.shown.begin(), boxes.presenter.shown.end(), notRecovered),
              1);
    OrderActionHelper::Destroy();
}

// The main window's place follows the trader's moves and stays what it was while the idle lock
// hides the window: a window manager that takes the frame away from a hidden window reports the
// bare window where the frame stood, which is no move of the trader's (counted with the frame it
// no longer has, the place would be saved higher and to the left by the frame's size).
TEST_F(MainWindow, ItsPlaceIsKeptWhileTheLockHidesIt) {
    CMainFrame frame(controller, executor);
    frame.setTrackPosition(true);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.move(300, 200);  // as the trader moves it
    const auto saved = [this] {
        WindowRect rect;
        if (!controller.getWindowLayout().getMainRect(rect)) return QPoint(-1, -1);
        return QPoint(rect.left, rect.top);
    };
    ASSERT_TRUE(ProcessEventsUntil([&] { return saved() == QPoint(300, 200); }))
        << saved().x() << "," << saved().y();
    ASSERT_NE(frame.geometry().topLeft(), frame.frameGeometry().topLeft());

    window_kit::HideKeepingPlace(frame);
    QWindow& native = *frame.windowHandle();
    const QPoint from = native.position();
    native.setGeometry(QRect(QPoint(300, 200), native.size()));
    QMoveEvent unframed(QPoint(300, 200), from);
    QCoreApplication::sendEvent(&native, &unframed);
    EXPECT_EQ(saved(), QPoint(300, 200));

    // Shown again and moved by the trader: the new place is kept.
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.move(320, 210);
    EXPECT_TRUE(ProcessEventsUntil([&] { return saved() == QPoint(320, 210); }))
        << saved().x() << "," << saved().y();
}

TEST_F(MainWindow, OrderUpdatesMarkTabsUntilTheyAreSelected) {
    CMainFrame frame(controller, executor);
    auto* view = new CVEXAView(controller, executor, {});
    frame.setView(view);
    view->OnInitialUpdate();
    MarkedTabBar& pages = *view->mainTabs();
    MarkedTabBar& panels = *view->orderPanelTabs();
    ASSERT_EQ(pages.count(), 12);
    ASSERT_EQ(panels.count(), 2);

    auto update = [&](bool local, const wchar_t* status, const wchar_t* number) {
        auto order = MakeApi<FakeApiOrder>();
        order->local = local;
        order->status = status;
        order->orderNumber = number;
        router.sendMessage(view->handle(), WM_VEXA_ORDER_UPDATE,
                           reinterpret_cast<WParam>(static_cast<api::IOrderDetail*>(order.Get())),
                           0);
    };
    // step: an update or a tab selection, then the marks of both controls.
    const struct Step {
        enum { Update, SelectPage, SelectPanel } kind;
        bool local;
        const wchar_t* status;
        const wchar_t* number;
        int index;
        int pageMark, panelMark;
    } steps[] = {
        {Step::Update, false, L"WA", L"F1", 0, -1, 1},  // foreign order while Local shows
        {Step::Update, false, L"PA", L"F1", 0, -1, 1},  // the same order again: no change
        {Step::SelectPanel, false, nullptr, nullptr, 1, -1, -1},
        {Step::Update, false, L"FL", L"F1", 0, -1, -1},  // same number: nothing new
        {Step::Update, true, L"WA", L"L7", 0, -1, 0},    // a local order while Foreign shows
        {Step::SelectPanel, false, nullptr, nullptr, 0, -1, -1},
        {Step::Update, true, L"sp", L"S1", 0, 8, -1},  // a stop order, any case
        {Step::SelectPage, false, nullptr, nullptr, 3, 8, -1},
        {Step::SelectPage, false, nullptr, nullptr, 8, -1, -1},
        {Step::Update, true, L"SO", L"S2", 0, -1, -1},  // stop limit already shown
    };
    int n = 0;
    for (const Step& s : steps) {
        if (s.kind == Step::Update)
            update(s.local, s.status, s.number);
        else
            (s.kind == Step::SelectPage ? pages : panels).click(s.index);
        EXPECT_EQ(pages.mark(), s.pageMark) << "step " << n;
        EXPECT_EQ(panels.mark(), s.panelMark) << "step " << n;
        ++n;
    }
    // The page of a selected tab is the one shown.
    EXPECT_TRUE(view->tabPages()[8]->isVisibleTo(view));
    EXPECT_FALSE(view->tabPages()[0]->isVisibleTo(view));
}

// The two tab controls as a keyboard user and a screen reader meet them: Tab reaches the page
// tabs, a click gives them the focus, Left and Right select the neighbouring tab (no wrap at
// either end) and show its page; each control is a page tab list of tabs named by their captions.
TEST_F(MainWindow, TabControlsTakeTheFocusSwitchByArrowKeysAndListTheirTabs) {
    CMainFrame frame(controller, executor);
    auto* view = new CVEXAView(controller, executor, {});
    frame.setView(view);
    view->OnInitialUpdate();
    view->MakeRemainingPages();
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    MarkedTabBar& pages = *view->mainTabs();
    MarkedTabBar& panels = *view->orderPanelTabs();

    // Tab from the first field of the order entry comes to the page tabs.
    view->findChild<QLineEdit*>(QString::number(kCtlOrderCode))->setFocus();
    for (int i = 0; i < 100 && !pages.hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(pages.hasFocus());

    const struct {
        MarkedTabBar* bar;
        int clicked;
        std::vector<Qt::Key> keys;
        int selected;
    } cases[] = {
        {&pages, 2, {Qt::Key_Right}, 3},
        {&pages, 2, {Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}, 0},
        {&pages, 10, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, 11},
        {&panels, 0, {Qt::Key_Right}, 1},
        {&panels, 1, {Qt::Key_Left}, 0},
    };
    for (const auto& c : cases) {
        QTest::mouseClick(c.bar, Qt::LeftButton, {}, c.bar->tabRect(c.clicked).center());
        EXPECT_TRUE(c.bar->hasFocus()) << c.clicked;
        for (Qt::Key key : c.keys) QTest::keyClick(c.bar, key);
        EXPECT_EQ(c.bar->currentIndex(), c.selected) << c.clicked;
        const auto& shown = c.bar == &pages ? view->tabPages() : view->orderPanels();
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i]->isVisibleTo(view), static_cast<int>(i) == c.selected)
                << c.clicked << " page " << i;
    }

    const struct {
        MarkedTabBar* bar;
        std::vector<QString> names;
    } lists[] = {
        {&pages,
         {"Data,P/L", "Option", "Foreign Futures", "Foreign Options", "FF Positions", "Settings",
          "F.Keys", "Alert + SO", "Stop Limit", "Chart", "Message", "Market News"}},
        {&panels, {"Local", "Foreign"}},
    };
    for (const auto& l : lists) {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(l.bar);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->role(), QAccessible::PageTabList);
        ASSERT_EQ(list->childCount(), static_cast<int>(l.names.size()));
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* tab = list->child(i);
            ASSERT_NE(tab, nullptr);
            EXPECT_EQ(tab->role(), QAccessible::PageTab);
            EXPECT_EQ(tab->text(QAccessible::Name), l.names[static_cast<std::size_t>(i)]);
            EXPECT_EQ(tab->state().selected, i == l.bar->currentIndex()) << i;
            EXPECT_EQ(tab->parent(), list);
            EXPECT_EQ(list->indexOfChild(tab), i);
        }
        // Pressing a tab through its action selects it as a click does.
        QAccessibleInterface* last = list->child(list->childCount() - 1);
        ASSERT_NE(last->actionInterface(), nullptr);
        last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(l.bar->currentIndex(), list->childCount() - 1);
        EXPECT_TRUE(last->state().selected);
    }
    EXPECT_TRUE(view->tabPages()[11]->isVisibleTo(view));
    EXPECT_TRUE(view->orderPanels()[1]->isVisibleTo(view));
}

// Only the page shown at start is made before the main window's first paint. The others follow
// that paint unasked, hear the start-up's notices as the first page did, and come before the
// order panels in the focus chain, as when every page was made first.
TEST_F(MainWindow, PagesAfterTheFirstFollowTheFirstPaint) {
    std::vector<std::unique_ptr<StubWindow>> stubs;
    TabPageMakers makers;
    const auto editPage = [](QWidget* parent, const QRect& rect, const QString& name) {
        auto* page = new QWidget(parent);
        page->setGeometry(rect);
        (new QLineEdit(page))->setObjectName(name);
        return page;
    };
    for (int tab = 0; tab < kMainTabCount; ++tab)
        makers.pages[static_cast<std::size_t>(tab)] = [&, tab](const QRect& rect, QWidget* parent) {
            stubs.push_back(std::make_unique<StubWindow>(router));
            executor.subscribe(stubs.back()->handle(),
                               kEventSettingsChanged | kEventAccountChanged);
            return editPage(parent, rect, QStringLiteral("edit%1").arg(tab));
        };
    makers.localPanel = [&](const QRect& rect, QWidget* parent, bool) {
        return editPage(parent, rect, QStringLiteral("local"));
    };
    makers.foreignPanel = [&](const QRect& rect, QWidget* parent) {
        return editPage(parent, rect, QStringLiteral("foreign"));
    };

    CMainFrame frame(controller, executor);
    auto* view = new CVEXAView(controller, executor, makers);
    frame.setView(view);
    view->OnInitialUpdate();
    EXPECT_EQ(stubs.size(), 1u);
    frame.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stubs.size() == kMainTabCount; }, 5000));

    ASSERT_FALSE(stubs[0]->Messages().empty());
    for (std::size_t tab = 1; tab < stubs.size(); ++tab)
        EXPECT_EQ(stubs[tab]->Messages(), stubs[0]->Messages()) << "page " << tab;

    std::vector<std::string> chain, expected;
    for (QWidget* w = frame.nextInFocusChain(); w != &frame; w = w->nextInFocusChain())
        if (qobject_cast<QLineEdit*>(w) != nullptr && !w->objectName().isEmpty() &&
            !w->objectName().front().isDigit())
            chain.push_back(w->objectName().toStdString());
    for (int tab = 0; tab < kMainTabCount; ++tab) expected.push_back("edit" + std::to_string(tab));
    expected.insert(expected.end(), {"local", "foreign"});
    EXPECT_EQ(chain, expected);
}

// An order awaiting approval ("PA") lies where the library files it by the profile's supervisor
// flag: the need-approval list (query kind 3) for a user who may approve, the pending list (kind
// 0) for any other. Whatever the user type, the user finds it on a tab of the local panel.
TEST_F(MainWindow, AnOrderAwaitingApprovalIsOnATabOfTheLocalPanel) {
    const struct Case {
        const char* what;
        std::int32_t userType;
        std::uint8_t supervisor;
        std::int32_t kind;       // the library's list holding the order
        int tabs;                // the local panel's tabs: "Need Approval" only for who may approve
        const char* listingTab;  // the tab whose list shows the order
    } cases[] = {
        {"a trader who may approve", 2, 1, 3, 3, "Need Approval"},
        {"staff who may approve", 0, 1, 3, 3, "Need Approval"},
        {"a trader", 2, 0, 0, 2, "Pending"},
        {"staff who may not approve", 0, 0, 0, 2, "Pending"},
    };
    TempDir data;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", data.path().string()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        agent->profile->userType = c.userType;
        agent->profile->supervisor = c.supervisor;
        agent->profile->permissions = {1, 1, 1, 1, 1};
        auto order = MakeApi<FakeApiOrder>();
        order->orderNumber = L"1006";
        order->contractCode = L"HSIZ6";
        order->account = L"A12345";
        order->status = L"PA";
        order->inputter = L"DEMO01";
        order->side = 1;
        order->quantity = 150;
        order->price = 25500;
        order->local = true;
        agent->orderLists.clear();
        for (std::int32_t kind : {0, 1, 2, 3}) agent->orderLists[{true, kind}] = {};
        agent->orderLists[{true, c.kind}] = {
            qmx::ZqSharedPtrT<api::IOrderDetail>(static_cast<api::IOrderDetail*>(order.Get()))};
        controller.configure(L"DEMO01",
                             qmx::ZqSharedPtrT<api::IAccountProfile>(agent->profile.Get()), false);

        TabPageMakers makers;
        InstallOrderBookWindows(makers, controller.popups().makers(), controller, executor);
        CMainFrame frame(controller, executor);
        auto* view = new CVEXAView(controller, executor, makers);
        frame.setView(view);
        view->OnInitialUpdate();
        frame.show();
        auto* panel =
            dynamic_cast<OrderPanelPage*>(view->findChild<QWidget*>(QStringLiteral("localPanel")));
        ASSERT_NE(panel, nullptr);
        router.sendMessage(panel->handle(), WM_VEXA_ORDER_LIST_READY, 1, 0);

        QTabBar* tabs = panel->tabs();
        EXPECT_EQ(tabs->count(), c.tabs);
        std::vector<std::string> listing;
        for (int tab = 0; tab < tabs->count(); ++tab) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
            ASSERT_TRUE(panel->Page(tab)->isVisibleTo(panel)) << tab;
            if (panel->Page(tab)->view().list().GetItemCount() > 0)
                listing.push_back(tabs->tabText(tab).trimmed().toStdString());
        }
        EXPECT_EQ(listing, std::vector<std::string>{c.listingTab});
    }
}

// The order panel's A/C box, and a checked filter, follow the main panel's account only once the
// trader settled on it: never a half-typed text, a known account left by Tab, Enter on one.
TEST_F(MainWindow, TheOrderPanelFollowsOnlyAnAccountTheMainPanelSettledOn) {
    TempDir data;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", data.path().string()};
    agent->AddAccount(L"A12345");
    agent->AddAccount(L"B67890");
    agent->profile->permissions = {1, 1, 1, 1, 1};
    for (std::int32_t kind : {0, 1, 2, 3}) agent->orderLists[{true, kind}] = {};
    controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(agent->profile.Get()),
                         false);
    TabPageMakers makers;
    InstallOrderBookWindows(makers, controller.popups().makers(), controller, executor);
    CMainFrame frame(controller, executor);
    auto* view = new CVEXAView(controller, executor, makers);
    frame.setView(view);
    view->OnInitialUpdate();
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    auto* panel = view->findChild<QWidget*>(QStringLiteral("localPanel"));
    ASSERT_NE(panel, nullptr);
    auto* panelBox = panel->findChild<QLineEdit*>(QStringLiteral("1075"));
    auto* mainBox = view->findChild<QComboBox*>(QStringLiteral("1049"));
    ASSERT_NE(panelBox, nullptr);
    ASSERT_NE(mainBox, nullptr);
    const struct {
        const char* keys;
        Qt::Key end;  // Key_unknown: nothing after the keys
        const char* panel;
    } steps[] = {
        {"B678", Qt::Key_unknown, ""},         // half typed
        {"B67890", Qt::Key_unknown, ""},       // typed whole, not left yet
        {"B67890", Qt::Key_Tab, "B67890"},     // a known account left
        {"A1234", Qt::Key_Tab, "B67890"},      // an unknown one left
        {"A12345", Qt::Key_Return, "A12345"},  // Enter
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys);
        mainBox->setFocus();
        ASSERT_TRUE(ProcessEventsUntil([&] { return mainBox->hasFocus(); }));
        QTest::keyClick(mainBox->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(mainBox->lineEdit(), step.keys);
        if (step.end != Qt::Key_unknown) QTest::keyClick(mainBox->lineEdit(), step.end);
        EXPECT_EQ(panelBox->text(), QString::fromLatin1(step.panel));
    }
}

// Pages that take the container's notices: shown and hidden in turn, and the contract the view
// loads; a cell of the depth list's price row becomes the order entry's price through the hub.
TEST_F(MainWindow, PagesHearTheirTabsAndTheContractAndADepthPriceReachesTheEntry) {
    std::vector<std::unique_ptr<StubWindow>> stubs;
    TabPageMakers makers;
    for (int tab : {0, 3}) {
        makers.pages[static_cast<std::size_t>(tab)] = [&](const QRect& rect, QWidget* parent) {
            auto* page = new QWidget(parent);
            page->setGeometry(rect);
            stubs.push_back(std::make_unique<StubWindow>(router));
            SetPageHandle(*page, stubs.back()->handle());
            return page;
        };
    }
    auto contract = MakeApi<FakeApiContract>();
    contract->code = L"HSIZ6";
    contract->local = true;
    contract->tradable = true;
    agent->contracts[L"HSIZ6"] = contract.Get();
    auto price = MakeApi<FakeApiPrice>();
    price->code = L"HSIZ6";
    price->last = 25630;
    price->bidPrices[0] = 25629;
    price->askPrices[0] = 25631;
    agent->prices[L"HSIZ6"] = price.Get();
    // Prices are picked only for a contract the user may trade.
    TempDir data;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", data.path().string()};
    agent->profile->permissions = {1, 1, 1, 1, 1};
    controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(agent->profile.Get()),
                         false);

    CMainFrame frame(controller, executor);
    auto* view = new CVEXAView(controller, executor, makers);
    frame.setView(view);
    view->OnInitialUpdate();
    view->MakeRemainingPages();
    ASSERT_EQ(stubs.size(), 2u);
    StubWindow& market = *stubs[0];
    StubWindow& foreignOptions = *stubs[1];

    view->mainTabs()->click(3);
    EXPECT_EQ(market.Messages(), (std::vector<unsigned>{WM_VEXA_PAGE_HIDDEN}));
    EXPECT_EQ(foreignOptions.Messages(), (std::vector<unsigned>{WM_VEXA_PAGE_SHOWN}));
    EXPECT_TRUE(view->tabPages()[3]->isVisibleTo(view));
    market.Clear();
    foreignOptions.Clear();

    view->OnEventMessage(WM_VEXA_MAIN_SELECT_CONTRACT, reinterpret_cast<WParam>(L"HSIZ6"), 0);
    for (StubWindow* page : {&market, &foreignOptions}) {
        const auto received = page->Received();
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back().message, WM_VEXA_PAGES_SET_CONTRACT);
        EXPECT_EQ(received.back().text, L"HSIZ6");
    }
    EXPECT_EQ(controller.getCurrentContract(), L"HSIZ6");
    auto* priceEdit = view->findChild<QLineEdit*>(QString::number(kCtlPrice));
    auto* orderCode = view->findChild<QLineEdit*>(QString::number(kCtlOrderCode));
    ASSERT_NE(priceEdit, nullptr);
    EXPECT_EQ(orderCode->text(), QStringLiteral("HSIZ6"));
    EXPECT_EQ(priceEdit->text(), QStringLiteral("25630"));  // the last price

    // An ask cell of the price row (column 7) through the depth list's descriptor.
    view->hub().getDepthDescriptor()->OnCellSelected(0, 7, 0, L"25633");
    EXPECT_EQ(priceEdit->text(), QStringLiteral("25633"));
    // The quantity row is no price.
    view->hub().getDepthDescriptor()->OnCellSelected(1, 7, 0, L"12");
    EXPECT_EQ(priceEdit->text(), QStringLiteral("25633"));

    // The depth list's "+" sits at the right end of its header.
    CEmbeddedButton* plus = view->addDepthButton();
    ASSERT_NE(plus, nullptr);
    QHeaderView* header = view->depthList()->horizontalHeader();
    EXPECT_EQ(plus->parentWidget(), header->viewport());
    const int last = header->count() - 1;
    EXPECT_EQ(plus->geometry().right() + 1,
              header->sectionViewportPosition(last) + header->sectionSize(last));
}

// The agent queues a snapshot of the contract's record when the view subscribes and one more
// each time the record changes. The quote lists follow that queue: the record the agent holds by
// the time the view loads is already on its way, and the older snapshot ahead of it in the queue
// must not repaint prices with the zeros of a record not yet filled.
TEST_F(MainWindow, QuoteListsFollowTheQueuedPricesInTheirOrder) {
    auto contract = MakeApi<FakeApiContract>();
    contract->code = L"HSIZ6";
    contract->local = true;
    contract->tradable = true;
    agent->contracts[L"HSIZ6"] = contract.Get();
    // Queued when the view subscribed: the record before the feed's first message.
    auto empty = MakeApi<FakeApiPrice>();
    empty->code = L"HSIZ6";
    empty->updateCount = 1;
    // The feed's first message, merged before the view read the agent.
    auto filled = MakeApi<FakeApiPrice>();
    filled->code = L"HSIZ6";
    filled->updateCount = 2;
    for (std::size_t level = 0; level < 5; ++level) {
        filled->bidPrices[level] = 25629.0 - static_cast<double>(level);
        filled->askPrices[level] = 25631.0 + static_cast<double>(level);
        filled->bidQuantities[level] = filled->askQuantities[level] = 3;
    }
    agent->prices[L"HSIZ6"] = filled.Get();

    CMainFrame frame(controller, executor);
    auto* view = new CVEXAView(controller, executor, TabPageMakers{});
    frame.setView(view);
    view->OnInitialUpdate();
    CListCtrlEx& depth = *view->depthList();
    const auto bestBid = [&depth] { return depth.GetItemText(0, 4); };
    const auto deliver = [view](const qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>& price) {
        auto update = MakeApi<FakePriceUpdate>();
        update->prices.push_back(price);
        const ApiPriceUpdateView shown(update.Get());
        view->OnEventMessage(WM_VEXA_PRICE_UPDATE,
                             reinterpret_cast<WParam>(static_cast<const PriceUpdateView*>(&shown)),
                             0);
    };

    view->OnEventMessage(WM_VEXA_MAIN_SELECT_CONTRACT, reinterpret_cast<WParam>(L"HSIZ6"), 0);
    std::vector<std::wstring> shown{bestBid()};
    deliver(qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>(empty.Get()));
    shown.push_back(bestBid());
    deliver(qmx::ZqSharedPtrT<api::IMarketDataPriceDetail>(filled.Get()));
    shown.push_back(bestBid());

    EXPECT_EQ(shown.back(), L"25629");
    // Once the best bid showed, no older record takes it back.
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_FALSE(shown[i - 1] == L"25629" && shown[i] != L"25629")
            << "step " << i << ": " << QString::fromStdWString(shown[i - 1]).toStdString()
            << " then " << QString::fromStdWString(shown[i]).toStdString();
}

// A link lost and back before the window could draw anything (it was busy through the outage,
// so it hears of both in one go): its lights are drawn red all the same, and turn green again
// two seconds after the loss was heard of. The messaging link's "P" and "O", the gateway's "W".
TEST_F(MainWindow, ALinkLostAndBackWhileTheWindowWasBusyIsDrawnRed) {
    const struct {
        const char* link;
        std::vector<int> lights;
        std::function<void(AgentExecutor&, bool)> state;
    } links[] = {
        {"messaging",
         {kCtlPriceLight, kCtlOrderLight},
         [](AgentExecutor& e, bool up) { e.onMessagingState(up); }},
        {"gateway",
         {kCtlGatewayLight},
         [](AgentExecutor& e, bool up) { e.onGatewayState(up, false); }},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.link);
        CMainFrame frame(controller, executor);
        CVEXAView* view = BareView(frame);
        const auto up = [view](int id) { return view->light(id)->property("lightUp").toBool(); };
        const auto allUp = [&] { return std::all_of(link.lights.begin(), link.lights.end(), up); };
        // The light's face, inside its one-pixel frame and clear of its letter.
        const auto face = [view](int id) {
            return view->light(id)->grab().toImage().pixelColor(3, 3);
        };
        link.state(executor, true);
        ASSERT_TRUE(allUp());

        const std::uint64_t lost = ::vexa::platform::CurrentClock().SteadyMilliseconds();
        link.state(executor, false);
        link.state(executor, true);
        for (int id : link.lights) {
            SCOPED_TRACE(id);
            EXPECT_FALSE(up(id));
            EXPECT_EQ(face(id), QColor(255, 0, 0));
        }
        ASSERT_TRUE(ProcessEventsUntil(allUp));
        EXPECT_GE(::vexa::platform::CurrentClock().SteadyMilliseconds() - lost, 2000u);
        EXPECT_EQ(face(link.lights.front()), QColor(0, 255, 0));
    }
}

// A gateway link lost after the login is told once, after the event (the program brings it back
// by itself), and not for a session the server ended; while it is down an order's failure says
// that the link is down, and "Recover Order" tries the link at once and says so. The link's
// return ends the outage, however its recovery ends (a new loss is told again); an answered
// recovery has the windows that show an account's positions and balances ask for them again,
// one that got no answer does not.
TEST_F(MainWindow, ALostGatewayLinkIsToldOnceAndWhatWaitsForItSaysItIsDown) {
    // Boxes earlier tests' events left queued are not this test's.
    RunQueuedBoxes();
    ScopedPresenter messages;
    const std::vector<std::wstring>& shown = messages.presenter.shown;
    const std::wstring lost = LoadLocalizedString(kTextGatewayLinkLost);
    const std::wstring down = LoadLocalizedString(kTextGatewayLinkDown);
    const std::wstring reconnecting = LoadLocalizedString(kTextReconnectingNow);
    const auto count = [&shown](const std::wstring& text) {
        return std::count(shown.begin(), shown.end(), text);
    };
    const auto afterEvents = [] {
        QApplication::processEvents();
        RunQueuedBoxes();
    };
    CMainFrame frame(controller, executor);
    auto* view = new CVEXAView(controller, executor, {});
    frame.setView(view);
    view->OnInitialUpdate();
    frame.show();
    QApplication::processEvents();
    StubWindow figures(router);
    executor.subscribe(figures.handle(), kEventOrdersRecovered);

    executor.onGatewayState(false, false);
    executor.onGatewayState(false, false);  // a reconnection that failed
    afterEvents();
    EXPECT_EQ(count(lost), 1);

    agent->ClearCalls();
    auto* recover = view->findChild<QPushButton*>(QString::number(kCtlRecoverOrder));
    ASSERT_NE(recover, nullptr);
    QTest::mouseClick(recover, Qt::LeftButton);
    EXPECT_EQ(count(reconnecting), 1);
    // The link is asked for, not the books: its return brings them.
    EXPECT_EQ(agent->CountCalls(L"reconnectNow"), 1);
    EXPECT_EQ(agent->CountCalls(L"recoverOrders"), 0);
    // Two orders the library kept back for the link: one box.
    for (int i = 0; i < 2; ++i) {
        auto placed = MakeApi<FakeOrderPlaced>();
        placed->success = false;
        placed->requestKind = 1;
        placed->stopOrder = false;
        placed->code = api::kOrderNotSentLinkDown;
        executor.onOrderPlaced(qmx::ZqSharedPtrT<OrderPlacedResult>(placed.Get()));
    }
    afterEvents();
    EXPECT_EQ(count(down), 1);

    executor.onGatewayState(true, false);
    executor.onOrderRecovery(true);
    EXPECT_EQ(figures.Count(WM_VEXA_ORDERS_RECOVERED), 1u);
    executor.onOrderRecovery(false);
    afterEvents();
    EXPECT_EQ(figures.Count(WM_VEXA_ORDERS_RECOVERED), 1u);
    executor.onGatewayState(false, false);
    afterEvents();
    EXPECT_EQ(count(lost), 2);

    // Logged in again, but the recovery after it got no answer: the link was never back, and
    // the trader read that it is down.
    executor.onGatewayState(true, false);
    executor.onOrderRecovery(false);
    afterEvents();
    executor.onGatewayState(false, false);
    afterEvents();
    EXPECT_EQ(count(lost), 2);

    executor.onGatewayState(true, false);
    executor.onOrderRecovery(true);
    executor.onGatewayState(false, true);
    executor.onGatewayState(false, false);
    afterEvents();
    EXPECT_EQ(count(lost), 2);
}

// "Recover Order"'s "Are you sure?" open when the idle lock comes: after the unlock it is asked
// again only while the gateway link is up, and its Yes asks for the books; a link lost while
// locked is told instead (the link is tried at once), and no recovery is asked for.
TEST_F(MainWindow, RecoverOrdersQuestionHeldByTheLockIsAskedAgainOnlyWhileTheLinkIsUp) {
    RunQueuedBoxes();
    const std::wstring sure = LoadLocalizedString(5403);  // "Are you sure?"
    const std::wstring lost = LoadLocalizedString(kTextGatewayLinkLost);
    const std::wstring reconnecting = LoadLocalizedString(kTextReconnectingNow);
    const struct {
        const char* name;
        bool linkLost;
        std::vector<std::wstring> afterUnlock;
        int recoveries;
    } cases[] = {{"nothing changed", false, {sure}, 1},
                 {"the link lost while locked", true, {reconnecting, lost}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMainFrame frame(controller, executor);
        CVEXAView* view = BareView(frame);
        frame.show();
        QApplication::processEvents();
        executor.onGatewayState(true, false);
        QApplication::processEvents();
        LockDuringQuestion runner;
        runner.meanwhile = [&] {
            if (c.linkLost) executor.onGatewayState(false, false);
            QApplication::processEvents();
        };
        runner.armed = true;
        agent->ClearCalls();
        auto* recover = view->findChild<QPushButton*>(QString::number(kCtlRecoverOrder));
        ASSERT_NE(recover, nullptr);
        QTest::mouseClick(recover, Qt::LeftButton);
        QApplication::processEvents();
        RunQueuedBoxes();
        EXPECT_EQ(runner.asked, sure);
        EXPECT_EQ(runner.afterUnlock, c.afterUnlock);
        EXPECT_EQ(agent->CountCalls(L"recoverOrders"), c.recoveries);
        EXPECT_EQ(window_kit::HeldQuestionCount(), 0u);
    }
}

// The session that ended because the gateway refused the relogin is told with the gateway's
// reason, as a refused login tells it; one the gateway ended itself as before.
TEST(SessionEndText, ARefusedReloginNamesTheGatewaysReason) {
    EXPECT_EQ(SessionEndText(L""),
              L"The server ended the session: you are logged out and can no longer trade. VEXA "
              L"closes now.");
    EXPECT_EQ(SessionEndText(L"F"),
              L"The link to the trading server came back, but the server refused to log you in "
              L"again:\n\nPassword is wrong\n\nYou are logged out and can no longer trade. VEXA "
              L"closes now.");
}

// The link's box says what is true of the link now. A box the trader answered: the same outage
// (the link never back: logged in again, but the server did not answer) opens none; a new outage
// after the link was back opens it again; lost and back before the box had its turn opens one
// box that says both. Then, with the box open, its words follow the link: lost, logged in again
// and waiting for the server, back once the server answered, lost again, and a refused
// relogin's reason at once; its OK is the session's end told, and no second box tells it.
TEST_F(MainWindow, TheLinksBoxSaysWhatIsTrueThroughDownBackDownAndARefusedRelogin) {
    RunQueuedBoxes();
    const auto text = [](int id) { return QString::fromStdWString(LoadLocalizedString(id)); };
    const QString lost = text(kTextGatewayLinkLost);
    const QString loggedIn = text(kTextGatewayLinkLoggedIn);
    const QString back = text(kTextGatewayLinkBack);
    const QString lostAgain = text(kTextGatewayLinkLostAgain);
    const QString refused = QString::fromStdWString(SessionEndText(L"S"));
    EXPECT_EQ(back,
              "The link to the trading server was lost and is back: orders, withdrawals and "
              "amends can be sent again.");
    CMainFrame frame(controller, executor);
    auto* view = new CVEXAView(controller, executor, {});
    frame.setView(view);
    view->OnInitialUpdate();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const auto afterEvents = [] {
        QApplication::processEvents();
        RunQueuedBoxes();
    };
    {
        ScopedPresenter messages;
        std::vector<std::wstring>& shown = messages.presenter.shown;
        executor.onGatewayState(false, false);
        afterEvents();
        EXPECT_EQ(shown, std::vector<std::wstring>{lost.toStdWString()});
        // Every login taken and its link closed at once: the same outage. The recovery after
        // it fails before or after the loss is heard of; either way, when a box could tell that
        // failure, the link is down: the link's box tells that, and no other box comes.
        for (int i = 0; i < 4; ++i) {
            executor.onGatewayState(true, false);
            if (i % 2 == 0) executor.onOrderRecovery(false);
            executor.onGatewayState(false, false);
            if (i % 2 == 1) executor.onOrderRecovery(false);
            afterEvents();
        }
        EXPECT_EQ(shown, std::vector<std::wstring>{lost.toStdWString()});
        // Back, then lost: told again.
        executor.onGatewayState(true, false);
        executor.onOrderRecovery(true);
        afterEvents();
        executor.onGatewayState(false, false);
        afterEvents();
        EXPECT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown.back(), lost.toStdWString());
        // Back before the box could open: it says both.
        executor.onGatewayState(true, false);
        executor.onOrderRecovery(true);
        executor.onGatewayState(false, false);
        executor.onGatewayState(true, false);
        executor.onOrderRecovery(true);
        afterEvents();
        EXPECT_EQ(shown.size(), 3u);
        EXPECT_EQ(shown.back(), back.toStdWString());
    }

    PlainMessageBoxes plain;
    SystemBoxPresenter boxes(&plain);
    struct Restore {
        UserMessagePresenter* previous;
        ~Restore() { SetUserMessagePresenter(previous); }
    } restore{SetUserMessagePresenter(&boxes)};
    executor.onGatewayState(false, false);
    QApplication::processEvents();
    QStringList seen;
    QStringList others;  // any box after the link's
    QMessageBox* linkBox = nullptr;
    bool stillOpen = false;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box == linkBox) return;
        if (linkBox != nullptr) {
            others << box->text();
            box->done(QMessageBox::Ok);
            return;
        }
        linkBox = box;
        int shot = 0;
        const auto note = [&] {
            seen << box->text();
            QDir().mkpath(VEXA_SCREENSHOT_DIR);
            box->grab().save(QStringLiteral(VEXA_SCREENSHOT_DIR "/link_box_%1.png").arg(++shot));
        };
        const auto step = [&](const std::function<void()>& event, const QString& expected) {
            event();
            ProcessEventsUntil([&] { return box->text() == expected; }, 5000);
            note();
        };
        note();
        step([&] { executor.onGatewayState(true, false); }, loggedIn);
        step([&] { executor.onOrderRecovery(true); }, back);
        step([&] { executor.onGatewayState(false, false); }, lostAgain);
        step(
            [&] {
                executor.onReloginRefused(L"S");
                executor.onGatewayState(false, true);
            },
            refused);
        stillOpen = box->isVisible();
        auto* ok = box->button(QMessageBox::Ok);
        QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
    });
    user.start();
    // The end goes on after the box's OK, without a second box.
    EXPECT_TRUE(ProcessEventsUntil(
        [&] {
            RunQueuedBoxes();
            return !frame.isVisible();
        },
        5000));
    user.stop();
    EXPECT_EQ(seen, (QStringList{lost, loggedIn, back, lostAgain, refused}));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(executor.sessionEndTold());
    EXPECT_TRUE(others.isEmpty()) << others.join(" | ").toStdString();
}

// A field that counts the keys it received.
class CountingEdit : public QLineEdit {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++keys;
        QLineEdit::keyPressEvent(event);
    }
};

TEST_F(MainWindow, FunctionKeysReachTheHotKeyWindowsAndTheFocusedField) {
    StubWindow hotKeyPage(router);
    executor.subscribe(hotKeyPage.handle(), kEventHotKey);
    int inputs = 0;
    InputFilter filter(executor, [&] { ++inputs; });
    qApp->installEventFilter(&filter);
    QWidget window;
    auto* edit = new CountingEdit;
    edit->setParent(&window);
    window.show();
    edit->setFocus();
    ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::focusWidget() == edit; }));

    const struct {
        Qt::Key key;
        unsigned virtualKey;  // 0: no hot-key event
    } keys[] = {{Qt::Key_F1, 0x70}, {Qt::Key_F2, 0x71}, {Qt::Key_F3, 0},
                {Qt::Key_F4, 0},    {Qt::Key_F5, 0x74}, {Qt::Key_F6, 0x75}};
    for (const auto& k : keys) {
        hotKeyPage.Clear();
        const int before = edit->keys;
        QTest::keyClick(edit, k.key);
        EXPECT_EQ(edit->keys, before + 1) << k.key;  // never eaten
        const auto received = hotKeyPage.Received();
        if (k.virtualKey == 0) {
            EXPECT_TRUE(received.empty()) << k.key;
        } else {
            ASSERT_EQ(received.size(), 1u) << k.key;
            EXPECT_EQ(received[0].message, WM_VEXA_HOTKEY);
            EXPECT_EQ(received[0].wParam, k.virtualKey);
        }
    }
    EXPECT_GE(inputs, 12);  // every press and release stamps the input time
    qApp->removeEventFilter(&filter);
}

// While the idle prompt or lock is up, the program's other windows take no input at all and no
// key becomes a hot key; the idle window itself still takes its keys and clicks.
TEST_F(MainWindow, BehindTheIdleLockNoInputActsAndNoKeyIsAHotKey) {
    StubWindow hotKeyPage(router);
    executor.subscribe(hotKeyPage.handle(), kEventHotKey);
    bool idle = true;
    InputFilter filter(
        executor, [] {}, [&idle] { return idle; });
    qApp->installEventFilter(&filter);
    QWidget window;
    auto* edit = new CountingEdit;
    edit->setParent(&window);
    auto* button = new QPushButton(QStringLiteral("BUY"), &window);
    button->move(0, 40);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    QWidget lock;
    info_kit::MarkIdleWindow(lock);
    auto* password = new CountingEdit;
    password->setParent(&lock);
    window.show();
    lock.show();

    QTest::keyClick(edit, Qt::Key_F1);
    QTest::keyClick(edit, Qt::Key_A);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(edit->keys, 0);
    EXPECT_EQ(clicks, 0);
    password->setFocus();
    for (const Qt::Key key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F5, Qt::Key_F6, Qt::Key_A})
        QTest::keyClick(password, key);
    EXPECT_EQ(password->keys, 5);
    EXPECT_TRUE(hotKeyPage.Received().empty());

    // Unlocked: the same keys and clicks act again.
    idle = false;
    edit->setFocus();
    window.activateWindow();
    ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::focusWidget() == edit; }));
    QTest::keyClick(edit, Qt::Key_F1);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(edit->keys, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(hotKeyPage.Received().size(), 1u);
    qApp->removeEventFilter(&filter);
}

// Starts nothing; records what it was asked to start.
struct RecordingStarter final : ProgramStarter {
    bool start(const std::wstring& program, const std::vector<std::wstring>& arguments) override {
        started.push_back(program);
        args = arguments;
        return true;
    }
    std::vector<std::wstring> started;
    std::vector<std::wstring> args;
};

// Every page and order panel of the main window, and every window its makers open, shows its
// captions whole in its own font: labels, check boxes, radio buttons, buttons, group titles.
TEST_F(MainWindow, EveryCaptionFitsItsControl) {
    TempDir data;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", data.path().string()};
    agent->profile->permissions = {1, 1, 1, 1, 1};
    controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(agent->profile.Get()),
                         false);
    ApiSettingsAgent settingsAgent{qmx::ZqSharedPtrT<api::IAgent>(agent.Get())};
    controller.createSettingsWindows(executor, &settingsAgent);
    OrderActionHelper& helper = *OrderActionHelper::Create(&controller, &executor);
    InstallOrderWindows(controller.popups().makers(), controller, executor, helper);
    TabPageMakers makers;
    InstallWindowMakers(makers, controller, executor);

    CMainFrame frame(controller, executor);
    auto* view = new CVEXAView(controller, executor, makers);
    frame.setView(view);
    view->OnInitialUpdate();
    view->MakeRemainingPages();
    frame.show();
    QApplication::processEvents();

    std::vector<CutCaption> cut;
    QDir().mkpath(VEXA_SCREENSHOT_DIR "/captions");
    int shots = 0;
    const auto check = [&](QWidget& widget, const std::string& window) {
        for (CutCaption& c : CutCaptions(widget, window)) cut.push_back(std::move(c));
        Grab(widget).save(
            QStringLiteral(VEXA_SCREENSHOT_DIR "/captions/%1.png").arg(shots++, 2, 10, QChar('0')));
    };
    check(frame, "main window");
    MarkedTabBar& pages = *view->mainTabs();
    for (int tab = 0; tab < pages.count(); ++tab) {
        pages.click(tab);
        check(*view->tabPages()[static_cast<std::size_t>(tab)],
              "page \"" + pages.tabText(tab).toStdString() + "\"");
    }
    MarkedTabBar& panels = *view->orderPanelTabs();
    for (int tab = 0; tab < panels.count(); ++tab) {
        panels.click(tab);
        check(*view->orderPanels()[static_cast<std::size_t>(tab)],
              "panel \"" + panels.tabText(tab).toStdString() + "\"");
    }

    // The windows the makers open, each made and shown as the program opens it.
    PopupWindowMakers& popups = controller.popups().makers();
    std::vector<std::shared_ptr<void>> opened;
    const auto open = [&](const char* name, const auto& maker) {
        if (!maker) return;
        auto window = maker();
        auto* widget = dynamic_cast<QWidget*>(window.get());
        // A window that is no widget of its own shows one, met among the top-level ones below.
        if (widget != nullptr) {
            widget->show();
            check(*widget, name);
            widget->hide();
        }
        opened.push_back(window);
    };
    open("price depth", popups.priceDepth5);
    open("order ticket", popups.orderPlace);
    open("fast trade", popups.fastTrade);
    open("accumulated trade", popups.accumTrade);
    open("quick trade", popups.quickTrade);
    open("margin table", popups.marginTable);
    open("margin calculator", popups.marginCalculator);
    open("margin calls", popups.marginCallList);
    open("order amend", popups.orderAmend);
    open("approval wizard", popups.approvalWizard);
    open("done wizard", popups.orderDoneWizard);
    open("OCO wizard", popups.orderOCOWizard);
    open("done position", popups.orderDonePosition);
    open("intraday ticks", popups.intradayTick);
    open("watchdog", popups.watchDog);
    open("navigator", popups.navigator);
    open("done orders", popups.localDoneOrderView);
    SettingsWindows& settings = *controller.getSettingsWindows();
    if (auto oco = settings.showLocalOCOSettingFrm()) check(*oco, "OCO settings");
    settings.showLocalMonthCodeFrm(view);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window != &frame)
            check(*window, window->metaObject()->className());

    EXPECT_TRUE(cut.empty()) << Describe(cut);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != &frame) window->hide();
    // The windows end through deleteLater: before the executor they unsubscribe from goes.
    opened.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OrderActionHelper::Destroy();
}

// Every window the program opens (trade windows, ticket, depth, ticks, margin windows, notices,
// wizards, settings windows, contract information) comes in front of the others when clicked:
// none is a transient of the whole program, which a window manager would keep above all the
// others. Those that belong to one window (the navigator beside the main window, the ladder's
// price scroller) are that window's.
TEST_F(MainWindow, EveryWindowComesToTheFrontWhenClicked) {
    TempDir data;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", data.path().string()};
    agent->profile->permissions = {1, 1, 1, 1, 1};
    controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(agent->profile.Get()),
                         false);
    ApiSettingsAgent settingsAgent{qmx::ZqSharedPtrT<api::IAgent>(agent.Get())};
    controller.createSettingsWindows(executor, &settingsAgent);
    OrderActionHelper& helper = *OrderActionHelper::Create(&controller, &executor);
    InstallOrderWindows(controller.popups().makers(), controller, executor, helper);
    TabPageMakers makers;
    InstallWindowMakers(makers, controller, executor);
    CMainFrame frame(controller, executor);
    auto* view = new CVEXAView(controller, executor, makers);
    frame.setView(view);
    view->OnInitialUpdate();
    frame.show();
    QApplication::processEvents();

    PopupWindowMakers& popups = controller.popups().makers();
    std::vector<std::shared_ptr<void>> opened;
    const auto open = [&](const auto& maker) {
        if (!maker) return;
        auto window = maker();
        if (auto* widget = dynamic_cast<QWidget*>(window.get())) widget->show();
        opened.push_back(window);
    };
    open(popups.priceDepth5);
    open(popups.orderPlace);
    open(popups.fastTrade);
    open(popups.accumTrade);
    open(popups.quickTrade);
    open(popups.marginTable);
    open(popups.marginCalculator);
    open(popups.marginCallList);
    open(popups.orderAmend);
    open(popups.approvalWizard);
    open(popups.orderDoneWizard);
    open(popups.orderOCOWizard);
    open(popups.orderDonePosition);
    open(popups.intradayTick);
    open(popups.watchDog);
    open(popups.navigator);
    open(popups.localDoneOrderView);
    SettingsWindows& settings = *controller.getSettingsWindows();
    settings.showLocalOCOSettingFrm();
    settings.showLocalMonthCodeFrm(view);
    (new PriceAlertNotifyFrm)->show();
    ContractInfoViewFrm contractInfo(executor);  // not shown: its browser is not started here

    std::vector<std::string> checked;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window == &frame) continue;
        checked.push_back(typeid(*window).name() +
                          (" \"" + window->windowTitle().toStdString() + '"'));
        EXPECT_FALSE(TransientForTheProgram(*window)) << checked.back();
    }
    EXPECT_FALSE(checked.empty());
    EXPECT_FALSE(TransientForTheProgram(contractInfo));

    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != &frame) window->hide();
    opened.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OrderActionHelper::Destroy();
}

// "Are you sure to exit?", asked by the close box of the main window's frame, is the main
// window's: the window manager's close reaches the program without a press in any window, so
// the window the user last clicked in (a depth window here) must not own it.
TEST_F(MainWindow, TheExitQuestionOfTheFramesCloseBoxIsTheMainWindows) {
    TempDir data;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnv configHome{"VEXA_CONFIG_HOME", data.path().string()};
    controller.configure(L"DEMO01", qmx::ZqSharedPtrT<api::IAccountProfile>(agent->profile.Get()),
                         false);
    TabPageMakers makers;
    InstallWindowMakers(makers, controller, executor);
    CMainFrame frame(controller, executor);
    auto* view = new CVEXAView(controller, executor, makers);
    frame.setView(view);
    view->OnInitialUpdate();
    frame.show();
    window_kit::FollowUserInput(TestApp());  // as the program does
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ASSERT_TRUE(controller.popups().makers().priceDepth5);
    auto depth = controller.popups().makers().priceDepth5();
    auto* depthWindow = dynamic_cast<QWidget*>(depth.get());
    ASSERT_NE(depthWindow, nullptr);
    depthWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(depthWindow));
    QTest::mouseClick(depthWindow, Qt::LeftButton, {}, QPoint(5, 5));

    PlainMessageBoxes plain;
    SystemBoxPresenter boxes(&plain);
    struct Restore {
        UserMessagePresenter* previous;
        ~Restore() { SetUserMessagePresenter(previous); }
    } restore{SetUserMessagePresenter(&boxes)};
    QWidget* asked = nullptr;
    QWindow* owner = nullptr;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || asked != nullptr || !box->isVisible()) return;
        asked = box;
        owner = box->windowHandle() != nullptr ? box->windowHandle()->transientParent() : nullptr;
        auto* no = box->findChild<QAbstractButton*>(QString::number(SystemConfirmFrm::kNoButton));
        if (no != nullptr)
            QTimer::singleShot(0, no, [no] { QTest::mouseClick(no, Qt::LeftButton); });
    });
    user.start();
    bool closed = false;
    // The frame's close box: the close comes from the window system, not from a widget.
    QTimer::singleShot(0, &frame, [&] {
        frame.windowHandle()->close();
        closed = true;
    });
    ASSERT_TRUE(ProcessEventsUntil([&] { return closed; }, 10000));
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(owner, frame.windowHandle());
    EXPECT_TRUE(frame.isVisible());  // "No" keeps the program
    // Ended now: the window itself is deleted later, after this test's event bridge.
    depth->DestroyWindow();
}

TEST(Updater, StartsWhenPresentAndIsSkippedWhenMissing) {
    const fs::path folder =
        fs::temp_directory_path() / ("vexa-updater-" + std::to_string(getpid()));
    fs::create_directories(folder / "Update");
    RecordingStarter starter;
    ProgramStarter* previous = SetProgramStarter(&starter);

    EXPECT_FALSE(LaunchUpdater(folder.wstring(), L"https://example.com/VEXA32/upgradeIndex.txt"));
    EXPECT_TRUE(starter.started.empty());

    std::ofstream(folder / "Update" / "VEXAupdate") << "#!/bin/sh\n";
    EXPECT_TRUE(LaunchUpdater(folder.wstring(), L"https://example.com/VEXA32/upgradeIndex.txt"));
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0], (folder / "Update" / "VEXAupdate").wstring());
    EXPECT_EQ(starter.args,
              (std::vector<std::wstring>{L"VEXA\nVEXA\nDorvaneVEXA_Mutex\n"
                                         L"https://example.com/VEXA32/upgradeIndex.txt\n"}));
    SetProgramStarter(previous);
    fs::remove_all(folder);
}

}  // namespace
