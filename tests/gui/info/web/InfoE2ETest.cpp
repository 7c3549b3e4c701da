// The information pages in the program in-process over the real libraries, on an X display
// (Xvfb, started by the test's command): libVEXAApi.so, vexa-gatewaysim and a private mosquitto
// started as the demo starts them (scripts/vexa-peers.sh), Qt WebEngine loading its pages from a
// loopback https server with the test's CA named in [HTTP] CAFile. The message page shows the
// simulator's agreement and messages, a foreign contract opens its information window from the
// controller, the chart button starts a stub program that records its arguments. Screenshots of
// the screen under build/<preset>/screenshots/info-e2e.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QWebEngineView>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "EndToEnd.h"
#include "QtTestApp.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/controller/ApplicationController.h"
#include "gui/controller/PopupWindowManager.h"
#include "gui/info/ChartPage.h"
#include "gui/info/ContractInfoViewFrm.h"
#include "gui/info/MessagePage.h"
#include "gui/info/NewsPage.h"
#include "gui/info/web/InfoWindows.h"
#include "gui/info/web/WebEngineBrowser.h"
#include "gui/shell/MainFrame.h"
#include "gui/shell/MainView.h"
#include "gui/shell/TabPages.h"
#include "gui/shell/VEXAApp.h"
#include "gui/shell/login/LoginFrm.h"
#include "tests/api/util/LoopbackHttpServer.h"
#include "tests/io/TestCertificates.h"

// Qt WebEngine's own code trips two AddressSanitizer checks: a new/delete size mismatch inside
// the library, and what it leaves allocated at exit. Off for this binary only.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "new_delete_type_mismatch=0:detect_leaks=0:intercept_tls_get_addr=0";
}

namespace dorvane::vexa::frontend {
namespace {

namespace fs = std::filesystem;
using namespace vexa_test;

// What the screen shows of a top-level window, as the X server has it.
void SaveScreenshot(QWidget& window, const char* name) {
    QApplication::processEvents();
    QDir().mkpath(QStringLiteral(VEXA_SCREENSHOT_DIR));
    const QImage image = window.screen()->grabWindow(window.winId()).toImage();
    EXPECT_FALSE(image.isNull()) << name;
    EXPECT_TRUE(image.save(QStringLiteral(VEXA_SCREENSHOT_DIR "/") + QString::fromLatin1(name)))
        << name;
}

bool TitleBecomes(QWidget& root, const QString& title, int timeoutMs = 30000) {
    return vexa_test::ProcessEventsUntil(
        [&] {
            auto* view = root.findChild<QWebEngineView*>();
            return view != nullptr && view->title() == title;
        },
        timeoutMs);
}

// Lets the engine draw before a picture.
void Settle(int ms = 1500) {
    vexa_test::ProcessEventsUntil([] { return false; }, ms);
}

// The pages have no meta-object of their own: found by their C++ type.
template <typename T>
T* FindPage(QWidget& root) {
    for (QWidget* w : root.findChildren<QWidget*>())
        if (auto* page = dynamic_cast<T*>(w)) return page;
    return nullptr;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class InfoEndToEnd : public PeersEndToEnd {
protected:
    static void SetUpTestSuite() {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under Xvfb)";
        ASSERT_NO_FATAL_FAILURE(PeersEndToEnd::SetUpTestSuite());
        setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
        // The engine's process reads these when it starts: no sandbox for a test that may run
        // as root (the product keeps it), drawing without a GPU.
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage", 1);
        setenv("QT_QUICK_BACKEND", "software", 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        vexa_test::TestApp();

        const auto& certs = ZqL::IO::test::TestCertificates::Get();
        ASSERT_TRUE(certs.Ok());
        server_ = new dorvane::vexa::api::test::LoopbackHttpServer(certs.serverFile);
        ASSERT_GT(server_->Port(), 0);
        const std::string host = "https://127.0.0.1:" + std::to_string(server_->Port());

        // The stub charting program: its arguments, one a line.
        fs::create_directories(dir_ / "chart");
        {
            std::ofstream stub(dir_ / "chart" / "Kurvex");
            stub << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir_ / "chart-args.tmp").string()
                 << "'\nmv '" << (dir_ / "chart-args.tmp").string() << "' '"
                 << (dir_ / "chart-args.txt").string() << "'\n";
        }
        fs::permissions(dir_ / "chart" / "Kurvex", fs::perms::owner_all);
        std::ofstream ini(dir_ / "config" / "VEXA.ini", std::ios::app);
        ini << "[HTTP]\nCAFile=" << certs.caFile << "\n[Pages]\nNewsHost=" << host
            << "\nContractInfoHost=" << host
            << "\nChartDefaultPath=/nonexistent/Kurvex\nChartLaunchValue=e2e-launch-value\n"
            << "[Chart]\nPath=" << (dir_ / "chart").string() << "/\n";
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        PeersEndToEnd::TearDownTestSuite();
    }

    static inline dorvane::vexa::api::test::LoopbackHttpServer* server_ = nullptr;
};

TEST_F(InfoEndToEnd, MessagePageNewsContractWindowAndChart) {
    CVEXAApp app;
    {
        StartOptions options = Options();
        LoginDriver driver;
        ASSERT_TRUE(app.InitInstance(options));
    }
    CMainFrame& frame = *app.mainFrame();
    CVEXAView& view = *app.mainView();
    frame.resize(1024, 768);

    // The message page: the simulator's agreement (Tag 175) and provider messages (Tag 174).
    view.mainTabs()->click(kMessageTab);
    auto* messages = FindPage<MessagePage>(view);
    ASSERT_NE(messages, nullptr);
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return !messages->agreementText().empty() && !messages->messagesText().empty(); },
        20000));
    EXPECT_NE(messages->agreementText().find(L"I confirm that I have read and agree to the "
                                             L"Electronic Trading Terms"),
              std::wstring::npos);
    EXPECT_NE(messages->messagesText().find(L"Scheduled maintenance on Saturday 19 December"),
              std::wstring::npos)
        << QString::fromStdWString(messages->messagesText()).toStdString();
    EXPECT_TRUE(messages->agreementBox()->isReadOnly());
    EXPECT_TRUE(messages->messagesBox()->isReadOnly());
    EXPECT_TRUE(messages->isVisible());
    Settle(500);
    SaveScreenshot(frame, "message-page.png");

    // The news page makes its browser when first shown and loads from the loopback server.
    view.mainTabs()->click(kNewsTab);
    auto* news = FindPage<NewsPage>(view);
    ASSERT_NE(news, nullptr);
    ASSERT_TRUE(TitleBecomes(*news, QStringLiteral("/marketnews/index.asp")));
    Settle();
    SaveScreenshot(frame, "news-page.png");

    // A foreign contract whose commodity has an information value (Tag 390): its window opens
    // from the controller, once per code, on the English address with the value.
    auto agent = app.executor().getAgent();
    qmx::ZqSharedPtrT<api::IContract> contract;
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return agent->getContract(L"ESH27", std::addressof(contract)) == 0 && contract; },
        20000));
    PopupWindowManager& popups = app.controller().popups();
    popups.showContractInfoViewFrm(contract);
    ASSERT_EQ(popups.contractInfoWindows().size(), 1u);
    popups.showContractInfoViewFrm(contract);
    EXPECT_EQ(popups.contractInfoWindows().size(), 1u);
    ContractInfoViewFrm* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<ContractInfoViewFrm*>(w); found && found->isVisible())
            window = found;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("  E-mini S&P 500"));
    const QString path = GetLanguage() == kLanguageEnglish
                             ? QStringLiteral(
                                   "/en-us/product-and-service/foreign-futures/"
                                   "contract/?id=1")
                             : QStringLiteral(
                                   "/zh-cn/product-and-service/foreign-futures/"
                                   "contract/?id=1");
    ASSERT_TRUE(TitleBecomes(*window, path))
        << window->findChild<QWebEngineView*>()->url().toString().toStdString();
    Settle();
    SaveScreenshot(*window, "contract-info.png");

    // The chart button starts the program that [Chart] Path names, with its command line.
    view.mainTabs()->click(kChartTab);
    auto* chart = FindPage<ChartPage>(view);
    ASSERT_NE(chart, nullptr);
    chart->chartButton()->click();
    const fs::path recorded = dir_ / "chart-args.txt";
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return fs::exists(recorded); }, 20000));
    EXPECT_EQ(ReadFile(recorded), "-k\ne2e-launch-value\n-u\nuser1\n-c\nHSI_INDEX\n-l\n" +
                                      std::to_string(GetLanguage()) + "\n");

    EXPECT_TRUE(frame.close());
    app.ExitInstance();
}

}  // namespace
}  // namespace dorvane::vexa::frontend
