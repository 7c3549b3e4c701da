// The program in-process over the real libraries: the application object with its real
// windows (offscreen), libVEXAApi.so, vexa-gatewaysim and a private mosquitto started as the
// demo starts them (scripts/vexa-peers.sh). A login through the dialogs, the live main window,
// the connection lights through a forced logout and a broker restart, and the window's place
// saved on exit and restored on the next start.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "QtTestApp.h"
#include "gui/common/StartOptions.h"
#include "gui/common/UserMessages.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/shell/MainFrame.h"
#include "gui/shell/MainView.h"
#include "gui/shell/VEXAApp.h"
#include "gui/shell/login/LoginFrm.h"

namespace dorvane::vexa::frontend {
namespace {

namespace fs = std::filesystem;

const std::string kPeers = VEXA_PEERS_SCRIPT;

// Confirmations are answered Yes; information is noted.
struct YesPresenter final : UserMessagePresenter {
    int messageBoxOk(const std::wstring&, const std::wstring& text) override {
        shown.push_back(text);
        return kIdOk;
    }
    int messageBoxYesNo(const std::wstring&, const std::wstring&) override { return kIdYes; }
    int confirmDialog(const std::wstring&) override { return kIdYes; }
    int infoDialog(const std::wstring& text) override {
        shown.push_back(text);
        return kIdYes;
    }
    std::vector<std::wstring> shown;
};

// Plays the user at the login: presses "Login" once it is enabled, "I Agree" on the
// agreement and "OK" on the message.
class LoginDriver {
public:
    LoginDriver() {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
        timer_.start();
    }
    std::set<std::wstring> seen;  // dialog titles met

private:
    void Step() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            const std::wstring title = w->windowTitle().toStdWString();
            const auto click = [w](const QString& text) {
                for (auto* b : w->findChildren<QAbstractButton*>())
                    if (b->text() == text && b->isEnabled() && b->isVisible()) {
                        b->click();
                        return true;
                    }
                return false;
            };
            if (title.rfind(L"Login", 0) == 0) {
                auto* login = w->findChild<QAbstractButton*>(QString::number(kCtlLogin));
                if (login && login->isEnabled() && !loginPressed_) {
                    loginPressed_ = true;
                    seen.insert(L"Login");
                    login->click();
                }
            } else if (click(QStringLiteral("I Agree"))) {
                seen.insert(L"Agreement");
            } else if (title == L"Message" && click(QStringLiteral("OK"))) {
                seen.insert(L"Message");
            }
        }
    }
    QTimer timer_;
    bool loginPressed_ = false;
};

class ShellEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("vexa-shell-e2e-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        bin_ = fs::canonical("/proc/self/exe").parent_path();
        ASSERT_EQ(Run("start " + bin_.string() + " " + dir_.string()), 0);
        setenv("VEXA_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ / "xdg-config").c_str(), 1);
    }
    static void TearDownTestSuite() {
        Run("stop " + dir_.string());
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    static int Run(const std::string& args) {
        return std::system(("bash '" + kPeers + "' " + args + " >/dev/null").c_str());
    }
    void SetUp() override {
        vexa_test::TestApp();
        previous_ = SetUserMessagePresenter(&presenter_);
    }
    void TearDown() override { SetUserMessagePresenter(previous_); }

    static StartOptions Options() {
        StartOptions options = PresetStartOptions();
        ApplyStartArgument(options, L"-noupdate");
        ApplyStartArgument(options, L"-setLoginID=DEMO01");
        ApplyStartArgument(options, L"-setLoginCredential=demo-password");
        return options;
    }
    static bool LightUp(CVEXAView& view, int id) {
        return view.light(id)->property("lightUp").toBool();
    }

    static inline fs::path dir_, bin_;
    YesPresenter presenter_;
    UserMessagePresenter* previous_ = nullptr;
};

TEST_F(ShellEndToEnd, LoginLivePricesLightsAndTheSavedPlace) {
    QPoint placed;
    {
        CVEXAApp app;
        StartOptions options = Options();
        LoginDriver driver;
        ASSERT_TRUE(app.InitInstance(options));
        EXPECT_EQ(driver.seen, (std::set<std::wstring>{L"Login", L"Agreement", L"Message"}));
        CMainFrame* frame = app.mainFrame();
        CVEXAView* view = app.mainView();
        ASSERT_NE(frame, nullptr);
        EXPECT_NE(frame->windowTitle().toStdWString().find(L"[User:DEMO01]"), std::wstring::npos)
            << frame->windowTitle().toStdString();

        // A contract in the quote part; its five depth levels fill and then move.
        view->OnEventMessage(WM_VEXA_MAIN_SELECT_CONTRACT, reinterpret_cast<WParam>(L"HSIZ6"), 0);
        CListCtrlEx& depth = *view->depthList();
        const auto levels = [&depth] {
            std::wstring row;
            for (int col = 0; col < 10; ++col) row += depth.GetItemText(0, col) + L"|";
            return row;
        };
        ASSERT_TRUE(vexa_test::ProcessEventsUntil(
            [&] {
                for (int col = 0; col < 10; ++col)
                    if (depth.GetItemText(0, col).empty() || depth.GetItemText(1, col).empty())
                        return false;
                return true;
            },
            20000))
            << "depth: " << QString::fromStdWString(levels()).toStdString();
        const std::wstring first = levels();
        ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return levels() != first; }, 20000));
        // Bids fall to the left of the middle, asks rise to its right.
        EXPECT_LT(std::stod(depth.GetItemText(0, 0)), std::stod(depth.GetItemText(0, 4)));
        EXPECT_LT(std::stod(depth.GetItemText(0, 5)), std::stod(depth.GetItemText(0, 9)));

        // All lights green once connected; a forced logout turns "W" red.
        ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] {
            return LightUp(*view, kCtlGatewayLight) && LightUp(*view, kCtlPriceLight) &&
                   LightUp(*view, kCtlOrderLight);
        }));
        ASSERT_EQ(Run("push " + dir_.string() + " push 5"), 0);
        EXPECT_TRUE(vexa_test::ProcessEventsUntil([&] { return !LightUp(*view, kCtlGatewayLight); },
                                                  20000));

        // The broker goes and comes back: "P" and "O" turn red, then green.
        bool sawRed = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!LightUp(*view, kCtlPriceLight) && !LightUp(*view, kCtlOrderLight)) sawRed = true;
        });
        watch.start(5);
        ASSERT_EQ(Run("restart-broker " + dir_.string()), 0);
        EXPECT_TRUE(vexa_test::ProcessEventsUntil([&] { return sawRed; }, 20000));
        EXPECT_TRUE(vexa_test::ProcessEventsUntil(
            [&] { return LightUp(*view, kCtlPriceLight) && LightUp(*view, kCtlOrderLight); },
            30000));
        watch.stop();

        // The user moves the window and exits: the place is saved.
        frame->move(123, 77);
        placed = frame->pos();
        QApplication::processEvents();
        EXPECT_TRUE(frame->close());
        EXPECT_TRUE(frame->exitConfirmed());
        EXPECT_TRUE(app.executor().isClosing());
        app.ExitInstance();
    }
    EXPECT_TRUE(fs::exists(dir_ / "data" / "VEXA" / "DEMO01" / "Setting.ini"));

    // The next start puts the window where it was.
    CVEXAApp again;
    StartOptions options = Options();
    LoginDriver driver;
    ASSERT_TRUE(again.InitInstance(options));
    EXPECT_EQ(again.mainFrame()->pos(), placed);
    again.ExitInstance();
}

}  // namespace
}  // namespace dorvane::vexa::frontend
