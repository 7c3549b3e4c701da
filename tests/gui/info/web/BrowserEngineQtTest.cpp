// The real browser (Qt WebEngine) behind the news page and a contract-information window,
// loading pages from a loopback https server that the test starts, with a CA the test makes and
// names in [HTTP] CAFile. Offscreen with software drawing; screenshots under
// build/<preset>/screenshots/info.
#include <QApplication>
#include <QDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Fakes.h"
#include "InfoPagesSupport.h"
#include "QtTestApp.h"
#include "gui/info/ContractInfoViewFrm.h"
#include "gui/info/NewsPage.h"
#include "gui/info/web/WebEngineBrowser.h"
#include "gui/services/dialogs/BrowserData.h"
#include "platform/TextCodec.h"
#include "tests/api/util/LoopbackHttpServer.h"
#include "tests/io/TestCertificates.h"

// Qt WebEngine's own code trips two AddressSanitizer checks: a new/delete size mismatch inside
// the library, and what it leaves allocated at exit. Off for this binary only.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "new_delete_type_mismatch=0:detect_leaks=0";
}

namespace vexa_test {
namespace {

// The engine's process needs these before it starts: no sandbox for a test that may run as
// root (the product keeps it), and drawing without a GPU.
QApplication& EngineApp() {
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage", 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    return TestApp();
}

void SaveScreenshot(QWidget& widget, const char* name) {
    QDir().mkpath(QStringLiteral(VEXA_SCREENSHOT_DIR));
    const QString path = QStringLiteral(VEXA_SCREENSHOT_DIR "/") + QString::fromLatin1(name);
    EXPECT_TRUE(Grab(widget).save(path)) << name;
}

QWebEngineView* EngineView(QWidget& root) {
    return root.findChild<QWebEngineView*>();
}

// The view's page title once it equals `title`; false after the time-out.
bool TitleBecomes(QWidget& root, const QString& title, int timeoutMs = 30000) {
    return ProcessEventsUntil(
        [&] {
            QWebEngineView* view = EngineView(root);
            return view != nullptr && view->title() == title;
        },
        timeoutMs);
}

struct RealEngine : ::testing::Test {
    QApplication& app = EngineApp();
    InfoEnvironment env;
    CapturedLog log;
    const ZqL::IO::test::TestCertificates& certs = ZqL::IO::test::TestCertificates::Get();
    dorvane::vexa::api::test::LoopbackHttpServer server{certs.serverFile};
    BrowserEngine* previous = SetBrowserEngine(&WebEngineBrowser());
    ~RealEngine() override { SetBrowserEngine(previous); }
    std::string Host() const { return "https://127.0.0.1:" + std::to_string(server.Port()); }
    void Trust(const std::string& caFile) {
        env.Settings("[HTTP]\nCAFile=" + caFile + "\n[Pages]\nNewsHost=" + Host() + "\n");
    }
};

TEST_F(RealEngine, NewsPageLoadsFromTheLoopbackServer) {
    ASSERT_TRUE(certs.Ok());
    ASSERT_GT(server.Port(), 0);
    Trust(certs.caFile);
    FakeBridge bridge;
    QWidget tabs;
    tabs.resize(663, 531);
    auto* page = new NewsPage(bridge);
    page->CreatePage(QRect(0, 0, 663, 531), &tabs);
    tabs.show();
    page->show();
    bridge.router.sendMessage(page->handle(), WM_VEXA_PAGE_SHOWN, 0, 0);
    ASSERT_TRUE(TitleBecomes(*page, QStringLiteral("/marketnews/index.asp")));
    QWebEngineView* view = EngineView(*page);
    EXPECT_EQ(view->contextMenuPolicy(), Qt::NoContextMenu);
    // Let the page draw before the picture.
    ProcessEventsUntil([] { return false; }, 1500);
    SaveScreenshot(tabs, "news-page-engine.png");
}

TEST_F(RealEngine, ContractWindowLoadsAndAPopupNavigatesInPlace) {
    Trust(certs.caFile);
    FakeBridge bridge;
    ContractInfoViewFrm window(bridge);
    window.CreateModeless(nullptr, L"Mini Gold", L"CMX/MGC",
                          ::vexa::platform::Utf8ToWide(Host()) +
                              L"/en-us/product-and-service/foreign-futures/contract/?id=42",
                          BrowserDataFolder());
    window.show();
    ASSERT_TRUE(TitleBecomes(
        window, QStringLiteral("/en-us/product-and-service/foreign-futures/contract/?id=42")));
    ProcessEventsUntil([] { return false; }, 1500);
    SaveScreenshot(window, "contract-info-engine.png");

    const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
    EngineView(window)->setUrl(QUrl(QString::fromStdString(Host() + "/popup.html")));
    ASSERT_TRUE(TitleBecomes(window, QStringLiteral("/opened.html")));
    EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windowsBefore);
    // An address with an encoded space is checked as it travels, and loads in place too.
    EngineView(window)->setUrl(QUrl(QString::fromStdString(Host() + "/popup-space.html")));
    EXPECT_TRUE(TitleBecomes(window, QStringLiteral("/opened%20page.html")));
    EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windowsBefore);
}

// A link that opens another site makes the engine take a new input child: zoom by Ctrl+wheel
// stays off there too. Wheel turns reach the page in order, so once a sideways turn sent after
// the Ctrl one has moved the page, the Ctrl one has been handled.
TEST_F(RealEngine, ZoomStaysOffAfterALinkOpensAnotherSite) {
    Trust(certs.caFile);
    FakeBridge bridge;
    ContractInfoViewFrm window(bridge);
    window.CreateModeless(nullptr, L"Mini Gold", L"CMX/MGC",
                          ::vexa::platform::Utf8ToWide(Host()) + L"/popup-away.html",
                          BrowserDataFolder());
    window.show();
    ASSERT_TRUE(TitleBecomes(window, QStringLiteral("/tall.html")));
    QWebEngineView* view = EngineView(window);
    ASSERT_EQ(view->url().host(), QStringLiteral("localhost"));
    QWidget* input = view->focusProxy();
    ASSERT_NE(input, nullptr);
    const QPointF at(input->width() / 2.0, input->height() / 2.0);
    const auto turn = [&](QPoint delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent wheel(at, input->mapToGlobal(at), QPoint(), delta, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(input, &wheel);
    };
    const QPoint down(0, -120), right(-120, 0);
    // Turns the page drops before it is ready are sent again until one scrolls it.
    bool ready = false;
    for (int i = 0; i < 60 && !ready; ++i) {
        turn(down, Qt::NoModifier);
        ready = ProcessEventsUntil([&] { return view->page()->scrollPosition().y() > 0; }, 500);
    }
    ASSERT_TRUE(ready);
    turn(down, Qt::ControlModifier);
    turn(right, Qt::NoModifier);
    ASSERT_TRUE(ProcessEventsUntil([&] { return view->page()->scrollPosition().x() > 0; }, 30000));
    EXPECT_DOUBLE_EQ(view->zoomFactor(), 1.0);
    EXPECT_EQ(input->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(RealEngine, APageSignedByAnotherCaIsRefused) {
    Trust(certs.otherCaFile);
    FakeBridge bridge;
    QWidget tabs;
    tabs.resize(663, 531);
    auto* page = new NewsPage(bridge);
    page->CreatePage(QRect(0, 0, 663, 531), &tabs);
    tabs.show();
    bridge.router.sendMessage(page->handle(), WM_VEXA_PAGE_SHOWN, 0, 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return log.Has(L"certificate refused"); }, 30000));
    EXPECT_FALSE(TitleBecomes(*page, QStringLiteral("/marketnews/index.asp"), 2000));
}

}  // namespace
}  // namespace vexa_test
