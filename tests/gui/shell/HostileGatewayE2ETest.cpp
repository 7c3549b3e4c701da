// The program against a gateway that keeps silent or drops the link at a step of the login or of
// an order recovery, and that ends the session: in-process over the real libraries, the gateway
// simulator and a private broker. The client library's wait for an answer is shortened through
// the settings file, so that silence ends in seconds. Each message the user is told is also
// drawn (screenshots/hostile in the build folder).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "EndToEnd.h"
#include "QtTestApp.h"
#include "gui/controls/ButtonEx.h"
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
    L"The server ended the session: you are logged out and can no longer trade.";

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

TEST_F(SilentRecoveryEndToEnd, AUserRequestJoinsTheWaitingRecoveryAndItsAnswerIsOk) {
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

// The messaging address (GetQMXIP, Tag 239) is never answered: there is no broker link.
class NoMessagingEndToEnd : public SilentEndToEnd {
protected:
    static void SetUpTestSuite() {
        TestApp();
        StartWith("239 user=HKFEFeed noanswer |\n", 2000);
    }
};

TEST_F(NoMessagingEndToEnd, PriceAndOrderLightsTurnRedWhenNoLinkCameAndAForcedLogoutIsSaid) {
    JumpingClock clock;
    CVEXAApp app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    CVEXAView& view = *app.mainView();
    // Green as they start, red once 10 s passed since the login without a link.
    EXPECT_TRUE(LightUp(view, kCtlPriceLight));
    EXPECT_TRUE(LightUp(view, kCtlOrderLight));
    clock.jumpMs += 11000;
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return !LightUp(view, kCtlPriceLight) && !LightUp(view, kCtlOrderLight); }, 10000));
    EXPECT_TRUE(LightUp(view, kCtlGatewayLight));
    SaveShot(view, "lights-no-messaging");

    // The server ends the session twice: "W" turns red and the user is told once.
    ASSERT_EQ(Run("push " + dir_.string() + " push 5"), 0);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return CountOf(presenter_.shown, kSessionEnded) == 1; }, 20000));
    EXPECT_FALSE(LightUp(view, kCtlGatewayLight));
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

}  // namespace
}  // namespace dorvane::vexa::frontend
