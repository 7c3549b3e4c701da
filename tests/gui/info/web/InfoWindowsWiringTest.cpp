// The information pages in the program: the makers of tabs 9, 10 and 11 and of the
// contract-information windows that the controller opens and forgets, over a recording browser
// engine; and the certificate rule of the real engine.
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <algorithm>

#include <gtest/gtest.h>

#include "ApiFakes.h"
#include "InfoPagesSupport.h"
#include "QtTestApp.h"
#include "gui/common/AgentExecutor.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/TabPageMakers.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/ApplicationController.h"
#include "gui/info/ChartPage.h"
#include "gui/info/ContractInfoViewFrm.h"
#include "gui/info/MessagePage.h"
#include "gui/info/NewsPage.h"
#include "gui/info/web/InfoWindows.h"
#include "gui/info/web/WebEngineBrowser.h"
#include "gui/services/dialogs/BrowserData.h"
#include "tests/io/TestCertificates.h"

namespace vexa_test {
namespace {

// The new pointer is built from the raw one, so both refer to the same object. The argument has to
// convert from T* to I*, which lets a fake be passed on as its interface but not the other way
// round.
template <typename I, typename T>
qmx::ZqSharedPtrT<I> As(const qmx::ZqSharedPtrT<T>& object) {
    return qmx::ZqSharedPtrT<I>(object.Get());
}

// A commodity with a name and an information value and nothing else. FakeApiCommodity cannot serve
// here: it is final and its getContractInfoValue is fixed to absent, which is the very value these
// tests vary.
class InfoCommodity final : public qmx::ZqSharedObjectImplT<api::ICommodity> {
public:
    // Ends up as the id at the end of the page address; left empty, the contract has no
    // information page and no window is opened for it.
    std::optional<std::int32_t> pageId;
    api::OptionalText getProductCode() const override { return {}; }
    int getExchange(qmx::ZqSharedPtrT<api::IExchange>*) const override { return api::kErrNotReady; }
    api::OptionalValue<bool> getIsLocal() const override { return {}; }
    // Language 0 gives the English name and any other number the Chinese one. Both are literals,
    // so the pointer handed out stays valid after the commodity is gone.
    api::OptionalText getName(std::int32_t language) const override {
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

// Builds the chain the window code follows: the contract carries the code, its commodity the page
// id and the name. The contract holds the commodity, so the local pointer may go at return.
qmx::ZqSharedPtrT<api::IContract> InfoContract(const std::wstring& code,
                                               std::optional<std::int32_t> pageId) {
    auto commodity = MakeApi<InfoCommodity>();
    commodity->pageId = pageId;
    auto contract = MakeApi<FakeApiContract>();
    contract->code = code;
    contract->commodity = As<api::ICommodity>(commodity);
    return As<api::IContract>(contract);
}

// Member order matters: the executor is built on the router, and the controller reference on what
// owner points to. The controller sits in a unique_ptr so that the destructor can end it ahead of
// the other members.
struct Wiring : ::testing::Test {
    QApplication& app = TestApp();
    InfoEnvironment env;
    MessageRouter router;
    AgentExecutor executor{router};
    std::unique_ptr<ApplicationController> owner = std::make_unique<ApplicationController>();
    ApplicationController& controller = *owner;
    TabPageMakers pages;
    Wiring() {
        // Written before the host is read back further down; that host is what the window
        // addresses in the second test begin with.
        env.Settings("[Pages]\nContractInfoHost=https://info.example.com\n");
        // Fills the tab makers and the popup makers. The fake engine is set after this call, both
        // here and where a test installs a second time.
        InstallInfoWindows(pages, controller.popups().makers(), controller, executor);
        // The makers stay; the recording engine stands in for Qt WebEngine.
        engine = std::make_unique<FakeEngine>();
        controller.popups().setContractInfoSite(ContractInfoHostSetting());
    }
    ~Wiring() override {
        // The windows go from the event loop, before the executor they report to.
        owner.reset();
        // A null receiver means the deferred deletes of all objects. They run here, inside the
        // destructor body, because the engine and the executor are destroyed as members once the
        // body ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Language and log sink are set through free functions and outlive the fixture, so they
        // are put back for the next test.
        SetLanguage(kLanguageEnglish);
        SetInfoLogSink({});
    }
    std::unique_ptr<FakeEngine> engine;
    // Finds the open contract windows, sorted by handle because Qt gives top-level widgets in no
    // fixed order. The tests take index 0 for the window made first, which holds as long as later
    // windows get higher handles. Past the end it returns null.
    ContractInfoViewFrm* Window(std::size_t index) {
        auto windows = QApplication::topLevelWidgets();
        std::vector<ContractInfoViewFrm*> found;
        for (QWidget* w : windows)
            if (auto* frm = dynamic_cast<ContractInfoViewFrm*>(w)) found.push_back(frm);
        std::sort(found.begin(), found.end(),
                  [](auto* a, auto* b) { return a->handle() < b->handle(); });
        return index < found.size() ? found[index] : nullptr;
    }
};

TEST_F(Wiring, TabsNineTenAndElevenAreTheChartMessageAndNewsPages) {
    QWidget tabs;
    const QRect rect(0, 0, 663, 531);
    // Calling an unset maker would not give a readable failure, so the three are checked first.
    ASSERT_TRUE(pages.pages[kChartTab] && pages.pages[kMessageTab] && pages.pages[kNewsTab]);
    // The pages get the local tabs widget as parent and are deleted with it at the end of the
    // test, before the fixture is taken down.
    EXPECT_NE(dynamic_cast<ChartPage*>(pages.pages[kChartTab](rect, &tabs)), nullptr);
    EXPECT_NE(dynamic_cast<MessagePage*>(pages.pages[kMessageTab](rect, &tabs)), nullptr);
    QWidget* news = pages.pages[kNewsTab](rect, &tabs);
    ASSERT_NE(dynamic_cast<NewsPage*>(news), nullptr);
    EXPECT_EQ(news->parentWidget(), &tabs);
    // The tab container tells it by its handle.
    EXPECT_EQ(PageHandle(*news), static_cast<NewsPage*>(news)->handle());
    router.sendMessage(PageHandle(*news), WM_VEXA_PAGE_SHOWN, 0, 0);
    // The count covers the three pages built so far, yet it is one: building a page is not enough
    // to get a browser, being shown is.
    EXPECT_EQ(engine->made.size(), 1u);

    // A maker already set is kept.
    TabPageMakers others;
    bool own = false;
    others.pages[kChartTab] = [&own](const QRect&, QWidget*) -> QWidget* {
        own = true;
        return nullptr;
    };
    // A second install over a set whose chart maker is taken. Were that maker replaced, calling it
    // below would build a ChartPage and leave own false.
    InstallInfoWindows(others, controller.popups().makers(), controller, executor);
    SetBrowserEngine(engine.get());
    others.pages[kChartTab](rect, &tabs);
    EXPECT_TRUE(own);
}

TEST_F(Wiring, OneContractWindowPerCodeWithTheAddressOfTheDisplayLanguage) {
    PopupWindowManager& popups = controller.popups();
    struct Case {
        int language;
        const wchar_t* path;
    } cases[] = {
        {kLanguageEnglish, L"/en-us/"},
        {kLanguageSimplifiedChinese, L"/zh-cn/"},
        {kLanguageTraditionalChinese, L"/zh-cn/"},
    };
    // The windows stay open through the loop, so the language number doubles as the window's
    // index: English is 0 and finds the first window, traditional Chinese is 2 and finds the
    // third.
    for (const Case& c : cases) {
        SetLanguage(c.language);
        // The number makes the codes differ, CMX/MGC0 to CMX/MGC2; with one shared code the second
        // round would find the first window again.
        const std::wstring code = L"CMX/MGC" + std::to_wstring(c.language);
        popups.showContractInfoViewFrm(InfoContract(code, 42));
        ContractInfoViewFrm* window = Window(static_cast<std::size_t>(c.language));
        ASSERT_NE(window, nullptr) << c.language;
        EXPECT_EQ(window->GetContractCode(), code);
        EXPECT_EQ(window->GetAddress(), std::wstring(L"https://info.example.com") + c.path +
                                            L"product-and-service/foreign-futures/contract/?id=42");
        EXPECT_EQ(window->windowTitle().left(2), QStringLiteral("  "));
        EXPECT_TRUE(window->isVisible());
    }
    // The display language is traditional Chinese by now, but the first window keeps the English
    // title it was opened with.
    EXPECT_EQ(window_kit::Q(L"  Mini Gold"), Window(0)->windowTitle());
    EXPECT_EQ(popups.contractInfoWindows().size(), 3u);
    // The same code: the window it has, no second one.
    popups.showContractInfoViewFrm(InfoContract(L"CMX/MGC0", 42));
    EXPECT_EQ(popups.contractInfoWindows().size(), 3u);
    // No information value: nothing.
    popups.showContractInfoViewFrm(InfoContract(L"CMX/XX", std::nullopt));
    EXPECT_EQ(popups.contractInfoWindows().size(), 3u);
    // One browser for each window; the repeated code and the contract without a value made none.
    EXPECT_EQ(engine->made.size(), 3u);
}

TEST_F(Wiring, AClosedWindowIsForgottenAndDeletedLaterThenMadeAgain) {
    PopupWindowManager& popups = controller.popups();
    // The main view's part: the closed notice reaches the controller.
    struct MainView : EventWindow {
        PopupWindowManager* popups;
        // Stands in for the main window: wParam carries the handle of the closed window, and
        // passing it on is what takes the window off the controller's list.
        LResult OnEventMessage(unsigned message, WParam wParam, LParam) override {
            if (message == WM_VEXA_CONTRACT_INFO_CLOSED)
                popups->onContractInfoClosed(static_cast<WindowHandle>(wParam));
            return 0;
        }
    } main;
    main.popups = &popups;
    // Declared after main, so the registration ends before the object it points to.
    WindowRegistration mainWindow(router, main);
    executor.setMainWindow(mainWindow.handle());

    popups.showContractInfoViewFrm(InfoContract(L"CMX/MGC", 7));
    // A QPointer turns null when its widget is destroyed, which tells a window that is merely
    // closed from one that is deleted.
    QPointer<ContractInfoViewFrm> window = Window(0);
    ASSERT_TRUE(window);
    window->close();
    EXPECT_TRUE(popups.contractInfoWindows().empty());
    // Not inside its own close handler: later, from the event loop.
    EXPECT_TRUE(window);
    // Deferred deletes are sent by hand on each round, since processing events outside a running
    // loop does not reliably deliver them.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }));
    popups.showContractInfoViewFrm(InfoContract(L"CMX/MGC", 7));
    EXPECT_EQ(popups.contractInfoWindows().size(), 1u);
}

TEST(CertificateRule, AChainIsAcceptedOnlyWhenItVerifiesAgainstTheFileForItsHost) {
    const auto& certs = ZqL::IO::test::TestCertificates::Get();
    ASSERT_TRUE(certs.Ok());
    // Reads the PEM certificates of a file, in file order, into DER strings, the form the rule
    // takes its chain in.
    const auto chainOf = [](const std::string& file) {
        std::vector<std::string> chain;
        BIO* bio = BIO_new_file(file.c_str(), "r");
        // PEM_read_bio_X509 returns null when no further certificate follows, which ends the loop.
        while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            unsigned char* der = nullptr;
            // Given a null pointer, i2d_X509 allocates the buffer itself. The bytes are copied
            // into the string before OPENSSL_free releases it.
            const int size = i2d_X509(cert, &der);
            chain.emplace_back(reinterpret_cast<char*>(der), static_cast<std::size_t>(size));
            OPENSSL_free(der);
            X509_free(cert);
        }
        BIO_free(bio);
        return chain;
    };
    const auto server = chainOf(certs.serverFile);
    const auto wrongHost = chainOf(certs.wrongHostFile);
    // An empty chain is refused anyway, so without this check the refusing cases would pass for
    // the wrong reason.
    ASSERT_FALSE(server.empty());
    // The first two rows are the accepted ones, by address and by name; the others change the
    // host, the chain or the CA file. An empty or absent CA file has to refuse as well, with no
    // other roots to fall back on.
    struct Case {
        const char* name;
        std::vector<std::string> chain;
        std::string host, caFile;
        bool accepted;
    } cases[] = {
        {"our CA, address", server, "127.0.0.1", certs.caFile, true},
        {"our CA, name", server, "localhost", certs.caFile, true},
        {"our CA, another host", server, "example.com", certs.caFile, false},
        {"certificate for another host", wrongHost, "127.0.0.1", certs.caFile, false},
        {"another CA", server, "127.0.0.1", certs.otherCaFile, false},
        {"no CA file", server, "127.0.0.1", "", false},
        {"a CA file that is not there", server, "127.0.0.1", certs.missingFile, false},
        {"not a certificate", {std::string("garbage")}, "127.0.0.1", certs.caFile, false},
        {"no chain", {}, "127.0.0.1", certs.caFile, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChainVerifiesAgainst(c.chain, c.host, c.caFile), c.accepted) << c.name;
}

}  // namespace
}  // namespace vexa_test
