// The program against a gateway that keeps silent or drops the link at a step of the login or of
// an order recovery, that never names the messaging server, and that ends the session (also
// while an order's confirmation is open); and a settings file refused during the session:
// in-process over the real libraries, the gateway simulator and a private broker. The client
// library's wait for an answer is shortened through the settings file, so that silence ends in
// seconds. Each message the user is told is also drawn (screenshots/hostile in the build folder).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "EndToEnd.h"
#include "QtTestApp.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/DataGrid.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/marketdata/MarketDataPage.h"
#include "gui/orders/windows/OrderProgressReportFrm.h"
#include "gui/services/dialogs/SystemBoxes.h"
#include "gui/settings/OrderRuleStore.h"
#include "gui/shell/MainFrame.h"
#include "gui/shell/MainView.h"
#include "gui/shell/VEXAApp.h"
#include "gui/shell/login/LoginFrm.h"
#include "gui/shell/login/LoginRules.h"
#include "platform/Clock.h"

namespace dorvane::vexa::frontend {
namespace {

namespace fs = std::filesystem;
using namespace vexa_test;

const std::wstring kNotRecovered = L"Orders could not be recovered: press Recover Order";
const std::wstring kRecoveredOk = L"Recover Order OK";
const std::wstring kSessionEnded =
    L"The server ended the session: you are logged out and can no longer trade. VEXA closes now.";
const std::wstring kWaitingForAddress =
    L"Waiting for the server to send the messaging address (prices and order replies) ...";
const std::wstring kNoMessaging =
    L"The messaging link could not be started: prices and order replies cannot arrive in this "
    L"session.";
const std::wstring kGatewayLost =
    L"The link to the trading server was lost. VEXA is connecting again by itself; until the "
    L"light \"W\" is green again, no order, withdrawal or amend can be sent.";
const std::wstring kGatewayDown =
    L"The link to the trading server is down: nothing was sent. VEXA is connecting again by "
    L"itself; try again once the light \"W\" is green.";
const std::wstring kReconnecting =
    L"The link to the trading server is down. VEXA is connecting again now; the orders are "
    L"recovered once the light \"W\" is green.";

std::size_t CountOf(const std::vector<std::wstring>& texts, const std::wstring& text) {
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

void SaveShot(QWidget& widget, const std::string& name) {
    QDir().mkpath(VEXA_SCREENSHOT_DIR);
    const QString path = QString(VEXA_SCREENSHOT_DIR) + "/" + QString::fromStdString(name) + ".png";
    EXPECT_TRUE(Grab(widget).save(path)) << path.toStdString();
}

// The program's message box (as the program shows ShowMessage) with `text`, drawn.
void SaveMessageShot(const std::wstring& text, const std::string& name) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("VEXA 3.2"),
                    QString::fromStdWString(text));
    box.show();
    QApplication::processEvents();
    SaveShot(box, name);
}

class SilentEndToEnd : public PeersEndToEnd {
protected:
    // Peers started with extra reply lines, the client library's wait for an answer cut to
    // `waitMs`.
    static void StartWith(const std::string& replies, int waitMs) {
        StartPeersWith(replies);
        std::ofstream(dir_ / "config" / "VEXA.ini", std::ios::app)
            << "[Client]\nAnswerWaitMs=" << waitMs << "\n";
    }
    static std::size_t Requests(int tag) { return SimRequests(dir_, tag).size(); }
    static bool LightUp(CVEXAView& view, int id) {
        return view.light(id)->property("lightUp").toBool();
    }
    static void PressRecoverOrder(CVEXAView& view) {
        auto* button = view.findChild<QPushButton*>(QString::number(kCtlRecoverOrder));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

// The gateway never answers the local order recovery (Tag 244) unless the test pushes an
// answer; the client library gives a call up after 3 s.
class SilentRecoveryEndToEnd : public SilentEndToEnd {
protected:
    static constexpr int kLocalRecovery = 244;
    static void SetUpTestSuite() {
        TestApp();
        StartWith("244 noanswer |\n", 3000);
    }
};

TEST_F(SilentRecoveryEndToEnd, AnUnansweredRecoveryIsToldRetriedOnceAndNeverCalledOk) {
    JumpingClock clock;
    const std::size_t before = Requests(kLocalRecovery);
    CVEXAApp app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    CVEXAView& view = *app.mainView();
    const auto told = [&] { return CountOf(presenter_.shown, kNotRecovered); };

    // The login's recovery and the start's got no answer: the user is told, once.
    ASSERT_TRUE(ProcessEventsUntil([&] { return told() == 1; }, 30000));
    EXPECT_TRUE(SimRecorded(dir_, kLocalRecovery, before + 2));
    SaveMessageShot(kNotRecovered, "orders-not-recovered");

    // Retried by itself after a short delay.
    clock.jumpMs += 6000;
    ASSERT_TRUE(ProcessEventsUntil([&] { return Requests(kLocalRecovery) == before + 3; }, 10000));
    // The user asks while that retry waits: the request joins it (nothing more is sent) and
    // hears its outcome.
    ASSERT_NO_FATAL_FAILURE(PressRecoverOrder(view));
    ASSERT_TRUE(ProcessEventsUntil([&] { return told() == 2; }, 30000));
    EXPECT_EQ(Requests(kLocalRecovery), before + 3);

    // Asked again, it is fetched again, and again said not to be recovered.
    ASSERT_NO_FATAL_FAILURE(PressRecoverOrder(view));
    ASSERT_TRUE(ProcessEventsUntil([&] { return told() == 3; }, 30000));
    EXPECT_TRUE(SimRecorded(dir_, kLocalRecovery, before + 4));
    EXPECT_EQ(CountOf(presenter_.confirmed, kRecoveredOk), 0u);
    app.ExitInstance();
}

// The same gateway; the test answers the waiting recovery itself, so the client library waits
// long enough for that answer to arrive on a busy machine.
class AnsweredRecoveryEndToEnd : public SilentRecoveryEndToEnd {
protected:
    static void SetUpTestSuite() {
        TestApp();
        StartWith("244 noanswer |\n", 15000);
    }
};

TEST_F(AnsweredRecoveryEndToEnd, AUserRequestJoinsTheWaitingRecoveryAndItsAnswerIsOk) {
    const std::size_t before = Requests(kLocalRecovery);
    CVEXAApp app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    CVEXAView& view = *app.mainView();
    // The start's recovery waits for its answer when the user asks for one.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Requests(kLocalRecovery) == before + 2; }, 20000));
    ASSERT_NO_FATAL_FAILURE(PressRecoverOrder(view));
    // The gateway answers the waiting request with a working order.
    ASSERT_EQ(Run("push " + dir_.string() +
                  " push 244 L77~:~A12345~:~HSIZ6~:~09:15:00~:~1~:~25000~:~2~:~0~:~~:~OS~:~AE01~:~"
                  "L77~:~~:~~:~DEMO01~:~~:~2~:~~:~0~:~"),
              0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return CountOf(presenter_.confirmed, kRecoveredOk) == 1; },
                                   20000));
    EXPECT_EQ(CountOf(presenter_.shown, kNotRecovered), 0u);
    auto agent = app.executor().getAgent();
    qmx::ZqSharedPtrT<api::IOrderDetailView> working;
    ASSERT_EQ(agent->queryOrders(true, 1, std::addressof(working)), 0);
    ASSERT_TRUE(working);
    bool found = false;
    for (std::uint32_t i = 0; i < working->count(); ++i) {
        qmx::ZqSharedPtrT<api::IOrderDetail> order;
        if (working->item(i, std::addressof(order)) != 0 || !order) continue;
        const api::OptionalText number = order->getOrderNumber();
        found =
            found || (number.HasValue() && number.value && std::wstring(number.value) == L"L77");
    }
    EXPECT_TRUE(found) << "the recovered order is not in the book";

    // Requests run in turn: once a later request reached the gateway, no second recovery was
    // queued behind the first.
    const std::size_t times = Requests(247);
    ASSERT_EQ(agent->queryServerTime(0), 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Requests(247) > times; }, 20000));
    EXPECT_EQ(Requests(kLocalRecovery), before + 2);
    app.ExitInstance();
}

// The gateway goes down after the login ("refuse": the simulator closes its links and refuses
// connections) and comes back ("accept"). The trader is told once; meanwhile an order, "Recover
// Order" and the "Data,P/L" page's "Display" say the link is down or keep what shows and say so;
// "W" turns green again once the program has logged in again by itself, and a buy that filled
// during the outage shows on "Data,P/L" once the order books are recovered.
class GatewayDownEndToEnd : public SilentEndToEnd {
protected:
    static void SetUpTestSuite() {
        TestApp();
        StartPeersWith("");
    }
};

TEST_F(GatewayDownEndToEnd, TheLinkComesBackLoggedInAndTheShownFiguresAreAskedAgain) {
    CVEXAApp app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    CVEXAView& view = *app.mainView();
    ASSERT_TRUE(ProcessEventsUntil([&] { return LightUp(view, kCtlGatewayLight); }));
    view.mainTabs()->click(0);
    auto* page = dynamic_cast<MarketDataPage*>(view.tabPages().at(0));
    ASSERT_NE(page, nullptr);
    QTest::keyClicks(page->AccountCombo().lineEdit(), "A12345");
    auto* display =
        page->findChild<QAbstractButton*>(window_kit::IdName(MarketDataPage::kDisplayAccount));
    ASSERT_NE(display, nullptr);
    QTest::mouseClick(display, Qt::LeftButton);
    CListCtrlEx& grid = *page->EquityGrid().CellList();
    CListCtrlEx& positions = page->PositionList();
    const auto currency = [&] { return grid.GetItemText(6, 0); };
    ASSERT_TRUE(ProcessEventsUntil([&] { return currency() == L"HKD"; }, 20000));
    const auto net = [&] {
        const int row = RowOf(positions, 0, L"HSIZ6");
        return row < 0 ? 0 : std::stoi(positions.GetItemText(row, 3));
    };
    const int before = net();
    // A buy below the market rests in the order book.
    const std::size_t placed = Requests(284);
    ASSERT_NO_FATAL_FAILURE(PlaceLocalOrder(app, L"HSIZ6", 1, 20000, 1));
    ASSERT_TRUE(SimRecorded(dir_, 284, placed + 1));
    const std::size_t logins = Requests(0);

    ASSERT_EQ(Run("push " + dir_.string() + " refuse"), 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !LightUp(view, kCtlGatewayLight); }, 20000));
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return CountOf(presenter_.shown, kGatewayLost) == 1; }, 20000))
        << presenter_.Said();
    SaveMessageShot(kGatewayLost, "gateway-link-lost");

    // The buy fills meanwhile; its reply comes through the broker, and the page's query for the
    // account cannot be answered: it keeps what it shows and says so, also after "Display".
    ASSERT_EQ(Run("push " + dir_.string() + " price HSIZ6 19990"), 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return page->Account().MayBeOutOfDate(); }, 20000));
    QTest::mouseClick(display, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(currency(), L"HKD");
    EXPECT_EQ(net(), before);
    EXPECT_TRUE(page->Account().MayBeOutOfDate());
    SaveShot(view, "gateway-down-data-pl");

    // An order says that the link is down and "Recover Order" that the link is tried at once;
    // nothing reaches the gateway.
    ASSERT_NO_FATAL_FAILURE(PlaceLocalOrder(app, L"HSIZ6", 1, 20000, 1));
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return CountOf(presenter_.shown, kGatewayDown) == 1; }, 20000))
        << presenter_.Said();
    ASSERT_NO_FATAL_FAILURE(PressRecoverOrder(view));
    EXPECT_EQ(CountOf(presenter_.shown, kReconnecting), 1u);
    EXPECT_EQ(CountOf(presenter_.shown, kGatewayDown), 1u);
    EXPECT_EQ(CountOf(presenter_.shown, kNotRecovered), 0u);
    EXPECT_EQ(Requests(284), placed + 1);
    SaveMessageShot(kGatewayDown, "gateway-link-down");

    // Back: logged in again by itself, "W" green, and the fill shows.
    ASSERT_EQ(Run("push " + dir_.string() + " accept"), 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return LightUp(view, kCtlGatewayLight); }, 60000));
    const std::vector<std::string> relogins = SimRequests(dir_, 0);
    ASSERT_GT(relogins.size(), logins);
    EXPECT_NE(relogins.back().find("\"RELOGIN\""), std::string::npos) << relogins.back();
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return net() == before + 1 && !page->Account().MayBeOutOfDate(); }, 30000))
        << "net " << net() << ", before " << before;
    EXPECT_EQ(CountOf(presenter_.shown, kGatewayLost), 1u);
    SaveShot(view, "gateway-back-data-pl");

    // An order after the return reaches the gateway.
    ASSERT_NO_FATAL_FAILURE(PlaceLocalOrder(app, L"HSIZ6", 1, 20000, 1));
    EXPECT_TRUE(SimRecorded(dir_, 284, placed + 2));
    EXPECT_EQ(CountOf(presenter_.shown, kGatewayDown), 1u);
    app.ExitInstance();
}

// The messaging address (GetQMXIP, Tag 239) is never answered: there is no broker link. The
// client library gives the call up after 2 s.
class NoMessagingEndToEnd : public SilentEndToEnd {
protected:
    static void SetUpTestSuite() {
        TestApp();
        StartWith("239 user=HKFEFeed noanswer |\n", 2000);
    }
};

TEST_F(NoMessagingEndToEnd, TheWaitIsSaidTheLightsAreRedAndTheUserIsToldOnce) {
    JumpingClock clock;
    CVEXAApp app;
    StartOptions options = Options();
    LoginDriver driver;
    // What the login dialog's status line says while the login runs.
    std::set<std::wstring> statuses;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = TopLevel<LoginFrm>();
        if (dialog == nullptr) return;
        auto* label = dialog->findChild<QLabel*>(QString::number(kCtlStatus));
        if (label == nullptr) return;
        if (statuses.insert(label->text().toStdWString()).second &&
            label->text().toStdWString() == kWaitingForAddress)
            SaveShot(*dialog, "login-waiting-for-messaging");
    });
    watch.start(20);
    ASSERT_TRUE(app.InitInstance(options));
    watch.stop();
    EXPECT_EQ(statuses.count(kWaitingForAddress), 1u);
    CVEXAView& view = *app.mainView();

    // No price and no order reply can come: "P" and "O" are red from the start, "W" green, and
    // the user is told once the window is up.
    EXPECT_FALSE(LightUp(view, kCtlPriceLight));
    EXPECT_FALSE(LightUp(view, kCtlOrderLight));
    EXPECT_TRUE(LightUp(view, kCtlGatewayLight));
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return CountOf(presenter_.shown, kNoMessaging) == 1; }, 20000))
        << presenter_.Said();
    SaveShot(view, "lights-no-messaging");
    SaveMessageShot(kNoMessaging, "no-messaging");
    clock.jumpMs += 11000;

    // The server ends the session twice: "W" turns red and the user is told once.
    ASSERT_EQ(Run("push " + dir_.string() + " push 5"), 0);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return CountOf(presenter_.shown, kSessionEnded) == 1; }, 20000));
    EXPECT_FALSE(LightUp(view, kCtlGatewayLight));
    EXPECT_FALSE(LightUp(view, kCtlPriceLight));
    EXPECT_EQ(CountOf(presenter_.shown, kNoMessaging), 1u);
    SaveMessageShot(kSessionEnded, "session-ended");
    app.ExitInstance();
}

// One silent or cut step of the login per case: the dialog ends the wait with a message that
// says so, with "Login" enabled again.
struct SilentStep {
    const char* name;
    const char* replies;
    std::wstring message;
};

class SilentLoginEndToEnd : public SilentEndToEnd,
                            public ::testing::WithParamInterface<SilentStep> {
protected:
    static void SetUpTestSuite() { TestApp(); }
    static void TearDownTestSuite() {}
    void SetUp() override {
        SilentEndToEnd::SetUp();
        StartWith(GetParam().replies, 2000);
    }
    void TearDown() override {
        PeersEndToEnd::TearDownTestSuite();
        SilentEndToEnd::TearDown();
    }
};

TEST_P(SilentLoginEndToEnd, EndsWithAWordAndLoginEnabled) {
    CVEXAApp app;
    StartOptions options = Options();
    LoginDriver driver;
    std::wstring status;
    bool loginEnabled = false;
    bool seen = false;
    // Once the message is out, note what the dialog shows and close it as the user would.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (seen || presenter_.shown.empty()) return;
        auto* dialog = TopLevel<LoginFrm>();
        if (dialog == nullptr) return;
        auto* login = dialog->findChild<QAbstractButton*>(QString::number(kCtlLogin));
        auto* label = dialog->findChild<QLabel*>(QString::number(kCtlStatus));
        if (login == nullptr || label == nullptr || !login->isEnabled()) return;
        seen = true;
        loginEnabled = login->isEnabled();
        status = label->text().toStdWString();
        SaveShot(*dialog, std::string("login-") + GetParam().name);
        dialog->reject();
    });
    watch.start(50);
    EXPECT_FALSE(app.InitInstance(options));
    watch.stop();
    EXPECT_TRUE(seen);
    EXPECT_EQ(presenter_.shown, std::vector<std::wstring>{GetParam().message});
    EXPECT_EQ(status, GetParam().message);
    EXPECT_TRUE(loginEnabled);
}

const std::wstring kNoCheckAnswer =
    L"The server did not answer the password check: the login did not complete. Please try "
    L"again.";
const std::wstring kLinkLost =
    L"The link to the server was lost: the login did not complete. Please try again.";
const std::wstring kNoAgreement =
    L"The server did not send the agreement: the login did not complete. Please try again.";
const std::wstring kNoAccounts =
    L"The server did not send the account list: the login did not complete. Please try again.";

INSTANTIATE_TEST_SUITE_P(
    Steps, SilentLoginEndToEnd,
    ::testing::Values(
        SilentStep{"CheckLoginUnanswered", "0 user=DEMO01 noanswer |\n", kNoCheckAnswer},
        SilentStep{"LinkLostAfterThePasswordCheck", "281 user=DEMO01 noanswer drop |\n", kLinkLost},
        SilentStep{"AgreementUnanswered", "175 user=E noanswer |\n", kNoAgreement},
        SilentStep{"AccountListUnanswered", "158 user=DEMO01 noanswer |\n", kNoAccounts},
        SilentStep{"LinkLostDuringTheDataLoad", "158 user=DEMO01 noanswer drop |\n", kLinkLost}),
    [](const ::testing::TestParamInfo<SilentStep>& row) { return std::string(row.param.name); });

// The server ends the session while an order's confirmation is open. The program's own boxes
// and modal windows run their event loops, as in the program; the user's steps are played from
// inside them, and the program's event loop runs until the program ends it: once the
// confirmation has said so, by itself, without the exit question.
class SessionEndedEndToEnd : public SilentEndToEnd {
protected:
    static void SetUpTestSuite() {
        TestApp();
        StartPeersWith("");
    }
};

TEST_F(SessionEndedEndToEnd, TheConfirmationsOkSaysSoAndClosesAndTheProgramEnds) {
    CVEXAApp app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    CVEXAView& view = *app.mainView();
    CMainFrame& frame = *app.mainFrame();
    ASSERT_TRUE(ProcessEventsUntil([&] { return LightUp(view, kCtlGatewayLight); }));
    app.controller().getUserSettings().setPromptPlaceOrder(true);
    view.OnEventMessage(WM_VEXA_MAIN_SELECT_CONTRACT, reinterpret_cast<WParam>(L"HSIZ6"), 0);
    ASSERT_TRUE(TypeIntoComboBox(*view.findChild<QComboBox*>(QString::number(kCtlAccount)),
                                 QStringLiteral("A12345")));
    view.findChild<QLineEdit*>(QString::number(kCtlPrice))->setText(QStringLiteral("20001"));
    view.findChild<QLineEdit*>(QString::number(kCtlQuantity))->setText(QStringLiteral("1"));
    const std::size_t placed = Requests(284);

    // The program's own boxes from here on.
    PlainMessageBoxes boxes;
    SystemBoxPresenter real(&boxes);
    SetUserMessagePresenter(&real);
    std::vector<std::wstring> told;
    std::size_t toldAtOk = 0;
    bool yesPressed = false, timedOut = false;
    int step = 0;
    // A press that opens a modal window runs that window's loop: it is made from a zero timer
    // of its own, so that the user's timer goes on firing inside that loop.
    const auto press = [](QAbstractButton* button) {
        QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    };
    const auto pressYes = [&press](QWidget* question) {
        press(question->findChild<QPushButton*>(QString::number(SystemConfirmFrm::kYesButton)));
    };
    const auto orderWindow = [] { return TopLevel<OrderProgressReportFrm>(); };
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* top = QApplication::activeModalWidget();
        // Every box that tells something is read and answered.
        if (auto* box = qobject_cast<QMessageBox*>(top)) {
            if (!box->property("read").toBool()) {
                box->setProperty("read", true);
                told.push_back(box->text().toStdWString());
                press(box->button(QMessageBox::Ok));
            }
            return;
        }
        switch (step) {
            case 0:  // BUY
                ++step;
                press(view.findChild<QPushButton*>(QString::number(kCtlBuy)));
                return;
            case 1:  // Yes to the price's deviation; the confirmation opens and the server ends
                     // the session
                if (dynamic_cast<SystemConfirmFrm*>(top) != nullptr) {
                    pressYes(top);
                    return;
                }
                if (top == nullptr || top != orderWindow()) return;
                ++step;
                ASSERT_EQ(Run("push " + dir_.string() + " push 5"), 0);
                return;
            case 2:  // the confirmation's OK, once "W" is red
                if (LightUp(view, kCtlGatewayLight) || orderWindow() == nullptr) return;
                ++step;
                toldAtOk = told.size();
                press(orderWindow()->findChild<QPushButton*>(QString::number(1215)));
                return;
            default:  // a question now would be the exit question: the program ends unasked
                if (dynamic_cast<SystemConfirmFrm*>(top) != nullptr) {
                    yesPressed = true;
                    pressYes(top);
                }
                return;
        }
    });
    // A program that does not end is ended here, every window it holds open rejected.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        user.stop();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                dialog->reject();
        QApplication::exit(1);
    });
    user.start(20);
    watchdog.start(30000);
    const int ended = QApplication::exec();
    user.stop();
    watchdog.stop();
    SetUserMessagePresenter(&presenter_);
    EXPECT_FALSE(timedOut) << "stopped at step " << step << "; told " << told.size();
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(yesPressed);
    EXPECT_TRUE(frame.exitConfirmed());
    EXPECT_FALSE(frame.isVisible());
    // OK said that the session ended (the only word, once) and closed the confirmation; no
    // order was sent and no window waits for one.
    EXPECT_EQ(toldAtOk, 0u);
    EXPECT_EQ(told, std::vector<std::wstring>{kSessionEnded});
    EXPECT_EQ(orderWindow(), nullptr);
    EXPECT_TRUE(view.hub().progressWindows().empty());
    EXPECT_EQ(Requests(284), placed);
    app.ExitInstance();
}

// A per-user settings file refused during the session (each save reads its file first, and
// this one turned into a folder) is named in the message, as those refused at start are.
class RefusedSettingsEndToEnd : public SilentEndToEnd {
protected:
    static void SetUpTestSuite() {
        TestApp();
        StartPeersWith("");
    }
};

TEST_F(RefusedSettingsEndToEnd, AnOrderRuleFileRefusedDuringTheSessionIsNamed) {
    CVEXAApp app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    const fs::path rules = dir_ / "data" / "VEXA" / "DEMO01" / "OrderRule.ini";
    fs::remove_all(rules);
    fs::create_directories(rules);
    // An OCO rule stored, as the OCO wizard stores one: the save finds no file it may read.
    auto rule = std::make_shared<OCOContractEntry>();
    rule->Contract = L"HSIZ6";
    rule->Account = L"A12345";
    rule->Quantity = 1;
    app.controller().addOCOContractEntry(rule);
    const auto naming = [&] {
        std::size_t count = 0;
        for (const std::wstring& text : presenter_.shown)
            if (QString::fromStdWString(text).contains(QString::fromStdString(rules.string())))
                ++count;
        return count;
    };
    ASSERT_TRUE(ProcessEventsUntil([&] { return naming() > 0; }, 10000)) << presenter_.Said();
    EXPECT_EQ(naming(), 1u);
    EXPECT_NE(presenter_.shown.back().find(L"These settings files could not be read:"),
              std::wstring::npos);
    app.ExitInstance();
    fs::remove_all(rules);
}

}  // namespace
}  // namespace dorvane::vexa::frontend
