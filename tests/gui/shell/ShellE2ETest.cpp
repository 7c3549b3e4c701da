// The program in-process over the real libraries: the application object with its real
// windows (offscreen), libVEXAApi.so, vexa-gatewaysim and a private mosquitto started as the
// demo starts them (scripts/vexa-peers.sh). A login through the dialogs, the live main window,
// the connection lights through a forced logout and a broker restart, and the window's place
// saved on exit and restored on the next start; the pickers behind the "S" buttons, the server
// clock behind "T", the order list's CSV export through its save dialog, and the idle prompt
// and lock under an injected clock.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDynamicPropertyChangeEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <typeinfo>

#include "EndToEnd.h"
#include "FunctionKeyWindowDriver.h"
#include "QtTestApp.h"
#include "StubWindows.h"
#include "gui/common/ApiViews.h"
#include "gui/common/CsvExport.h"
#include "gui/common/StartOptions.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/PopupWindowManager.h"
#include "gui/controls/ButtonEx.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/orders/windows/OrderAmendFrm.h"
#include "gui/orders/windows/OrderDoneWizardFrm.h"
#include "gui/orders/windows/OrderOCOWizardFrm.h"
#include "gui/orders/windows/OrderPlaceFrm.h"
#include "gui/orders/windows/OrderProgressReportFrm.h"
#include "gui/services/dialogs/AccountSearchFrm.h"
#include "gui/services/dialogs/ContractSearchFrm.h"
#include "gui/services/dialogs/IdleWindows.h"
#include "gui/services/dialogs/OutputWizardFrm.h"
#include "gui/settings/FunctionKeyPageRules.h"
#include "gui/settings/UserFunctionKeyPage.h"
#include "gui/shell/MainFrame.h"
#include "gui/shell/MainView.h"
#include "gui/shell/MainViewRules.h"
#include "gui/shell/VEXAApp.h"
#include "gui/shell/login/LoginFrm.h"
#include "gui/shell/login/LoginSideRules.h"
#include "gui/shell/login/QRCodeFrm.h"
#include "platform/Clock.h"
#include "tests/api/agent/PageServer.h"

namespace dorvane::vexa::frontend {
namespace {

namespace fs = std::filesystem;
using namespace vexa_test;

// The save-file dialog answering with one path.
struct FixedChooser final : SaveFileChooser {
    std::wstring path;
    int asked = 0;
    bool chooseSaveFile(std::wstring& out) override {
        ++asked;
        out = path;
        return true;
    }
};

template <typename W>
W* Control(QWidget& root, int id) {
    return root.findChild<W*>(QString::number(id));
}

// What one connection light went through, as it happened (not sampled): when it turned red,
// whether it was painted while red, when it turned green again.
class LightWatch final : public QObject {
public:
    explicit LightWatch(QWidget& light) : light_(light) { light_.installEventFilter(this); }
    ~LightWatch() override { light_.removeEventFilter(this); }
    bool greenAgain() const { return greenAtMs_ != 0; }
    std::uint64_t redMs() const { return greenAgain() ? greenAtMs_ - redAtMs_ : 0; }
    bool paintedRed = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const bool up = light_.property("lightUp").toBool();
        if (event->type() == QEvent::DynamicPropertyChange &&
            static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "lightUp") {
            const std::uint64_t now = ::vexa::platform::CurrentClock().SteadyMilliseconds();
            if (!up && redAtMs_ == 0) redAtMs_ = now;
            if (up && redAtMs_ != 0 && greenAtMs_ == 0) greenAtMs_ = now;
        } else if (event->type() == QEvent::Paint && !up && redAtMs_ != 0 && greenAtMs_ == 0) {
            paintedRed = true;
        }
        return false;
    }

private:
    QWidget& light_;
    std::uint64_t redAtMs_ = 0;
    std::uint64_t greenAtMs_ = 0;
};

class ShellEndToEnd : public PeersEndToEnd {
protected:
    static bool LightUp(CVEXAView& view, int id) {
        return view.light(id)->property("lightUp").toBool();
    }
    static std::wstring DepthRow(CListCtrlEx& depth, int row = 0) {
        std::wstring text;
        for (int col = 0; col < 10; ++col) text += depth.GetItemText(row, col) + L"|";
        return text;
    }
    static bool DepthFilled(CListCtrlEx& depth) {
        for (int col = 0; col < 10; ++col)
            if (depth.GetItemText(0, col).empty() || depth.GetItemText(1, col).empty())
                return false;
        return true;
    }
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
        const auto shown = [&depth] {
            return QString::fromStdWString(DepthRow(depth, 0) + L" / " + DepthRow(depth, 1))
                .toStdString();
        };
        ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return DepthFilled(depth); }, 20000))
            << shown();
        const std::wstring first = DepthRow(depth);
        ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return DepthRow(depth) != first; }, 20000));
        // Bids fall to the left of the middle, asks rise to its right.
        const std::string before = QString::fromStdWString(first).toStdString();
        EXPECT_LT(std::stod(depth.GetItemText(0, 0)), std::stod(depth.GetItemText(0, 4)))
            << "before: " << before << "\nnow: " << shown();
        EXPECT_LT(std::stod(depth.GetItemText(0, 5)), std::stod(depth.GetItemText(0, 9)))
            << "before: " << before << "\nnow: " << shown();

        // All lights green once connected.
        ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] {
            return LightUp(*view, kCtlGatewayLight) && LightUp(*view, kCtlPriceLight) &&
                   LightUp(*view, kCtlOrderLight);
        }));

        // The broker goes and comes back while the program is busy here (this call blocks it):
        // "P" and "O" are drawn red for a while all the same, then turn green.
        {
            LightWatch price(*view->light(kCtlPriceLight));
            LightWatch order(*view->light(kCtlOrderLight));
            ASSERT_EQ(Run("restart-broker " + dir_.string()), 0);
            QDir().mkpath(QString(VEXA_SCREENSHOT_DIR));
            const QString shots = QString(VEXA_SCREENSHOT_DIR) + "/lights-";
            bool shot = false;
            EXPECT_TRUE(vexa_test::ProcessEventsUntil(
                [&] {
                    if (!shot && price.paintedRed && order.paintedRed)
                        shot = Grab(*view).save(shots + "red-after-broker-restart.png");
                    return price.greenAgain() && order.greenAgain();
                },
                30000));
            Grab(*view).save(shots + "green-again.png");
            for (const LightWatch* light : {&price, &order}) {
                SCOPED_TRACE(light == &price ? "P" : "O");
                EXPECT_TRUE(light->paintedRed);
                // Visibly long, whatever the scheduler does (the view's own test pins the
                // two seconds).
                EXPECT_GE(light->redMs(), kMessagingMinRedMs / 2);
            }
        }

        // The user moves the window; a forced logout turns "W" red, is told and ends the
        // program as an exit does: the place is saved.
        frame->move(123, 77);
        placed = frame->pos();
        QApplication::processEvents();
        ASSERT_EQ(Run("push " + dir_.string() + " push 5"), 0);
        EXPECT_TRUE(vexa_test::ProcessEventsUntil([&] { return !LightUp(*view, kCtlGatewayLight); },
                                                  20000));
        EXPECT_TRUE(vexa_test::ProcessEventsUntil([&] { return frame->exitConfirmed(); }, 20000));
        EXPECT_FALSE(frame->isVisible());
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

TEST_F(ShellEndToEnd, PickersServerClockOrderExportAndTheIdleLock) {
    CVEXAApp app;
    {
        StartOptions options = Options();
        LoginDriver driver;
        ASSERT_TRUE(app.InitInstance(options));
    }
    CVEXAView& view = *app.mainView();
    CMainFrame& frame = *app.mainFrame();
    ScriptedRunner runner;

    // DEMO01 has two local accounts: no account is chosen at start, the box stays empty.
    auto* account = Control<QComboBox>(view, kCtlAccount);
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(account->currentText().isEmpty());

    // "S" beside the account: B67890 picked by a double-click reaches the box, its name and
    // every window that follows the account.
    vexa_test::StubWindow follower(app.router());
    app.executor().subscribe(follower.handle(), kEventAccountChanged);
    runner.script = [](QDialog& dialog) {
        auto* picker = dynamic_cast<AccountSearchFrm*>(&dialog);
        ASSERT_NE(picker, nullptr);
        CListCtrlEx& list = picker->List();
        const int row = RowOf(list, 0, L"B67890");
        ASSERT_GE(row, 0) << "rows: " << list.GetItemCount();
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, row, 1));
    };
    Control<QPushButton>(view, kCtlAccountSearch)->click();
    EXPECT_EQ(account->currentText(), QStringLiteral("B67890"));
    EXPECT_EQ(Control<QLabel>(view, kCtlAccountName)->text(),
              QStringLiteral("(AE02),WONG SIU MING"));
    const auto heard = follower.Received();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().message, WM_VEXA_ACCOUNT_CHANGED);
    EXPECT_EQ(heard.back().text, L"B67890");

    // "S" of the quote part: HSI futures of December 2026 with Filter, the contract taken by a
    // double-click; it loads and its prices move.
    std::wstring picked;
    runner.script = [&picked](QDialog& dialog) {
        auto* picker = dynamic_cast<ContractSearchFrm*>(&dialog);
        ASSERT_NE(picker, nullptr);
        auto select = [&dialog](int id, const QString& text) {
            auto* combo = Control<QComboBox>(dialog, id);
            ASSERT_NE(combo, nullptr) << id;
            const int index = combo->findText(text);
            ASSERT_GE(index, 0) << text.toStdString();
            combo->setCurrentIndex(index);
        };
        select(ContractSearchLocalPage::kProductCombo, QStringLiteral("HSI"));
        select(ContractSearchLocalPage::kMonthCombo, QStringLiteral("DEC"));
        select(ContractSearchLocalPage::kYearCombo, QStringLiteral("2026"));
        Control<QPushButton>(dialog, ContractSearchFrm::kFilterButton)->click();
        CListCtrlEx& list = picker->LocalPage().List();
        const int row = RowOf(list, 0, L"HSIZ6");
        ASSERT_GE(row, 0) << "rows: " << list.GetItemCount();
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, row, 0));
        if (picker->GetSelectedContract()) picked = picker->GetSelectedContract()->getCode();
    };
    Control<QPushButton>(view, kCtlQuoteSearch)->click();
    EXPECT_EQ(picked, L"HSIZ6");
    EXPECT_EQ(Control<QLineEdit>(view, kCtlQuoteCode)->text(), QStringLiteral("HSIZ6"));
    EXPECT_EQ(Control<QLineEdit>(view, kCtlOrderCode)->text(), QStringLiteral("HSIZ6"));
    CListCtrlEx& depth = *view.depthList();
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return DepthFilled(depth); }, 20000))
        << QString::fromStdWString(DepthRow(depth)).toStdString();
    const std::wstring first = DepthRow(depth);
    EXPECT_TRUE(vexa_test::ProcessEventsUntil([&] { return DepthRow(depth) != first; }, 20000));
    runner.script = nullptr;

    // "T": the simulator's time (its GetServerTime answer), then a second later one more.
    Control<QPushButton>(view, kCtlServerClock)->click();
    ServerTimeFrm* clock = view.serverClock().Window();
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->isVisible());
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return clock->Rules().valid(); }, 20000));
    const std::wstring shown = clock->Rules().text();
    EXPECT_EQ(shown.substr(0, 5), L"09:30") << QString::fromStdWString(shown).toStdString();
    EXPECT_TRUE(
        vexa_test::ProcessEventsUntil([&] { return clock->Rules().text() != shown; }, 5000));
    EXPECT_TRUE(clock->TimerRunning());

    // The local order list exported as the order pages will (they come later; this is their
    // shared export): an order placed, the list read from the agent, "Save" in the "Printf and
    // Save" dialog, a file chosen.
    auto agent = app.executor().getAgent();
    qmx::ZqSharedPtrT<api::IContract> contract;
    ASSERT_EQ(agent->getContract(L"HSIZ6", std::addressof(contract)), 0);
    qmx::ZqSharedPtrT<api::ISingleOrder> order;
    ASSERT_EQ(agent->createSingleOrder(contract, std::addressof(order)), 0);
    order->setAction(1);
    order->setAccount(L"A12345");
    order->setQuantity(2);
    order->setSide(1);
    order->setOrderType(2);
    order->setPrice(25500);
    ASSERT_EQ(agent->placeOrder(order, 1), 0);
    // The local working list (kind 1) as the agent holds it, read as the order pages will read
    // it: the order's reply comes through the broker.
    OrderList orders;
    vexa_test::ProcessEventsUntil(
        [&] {
            orders.clear();
            qmx::ZqSharedPtrT<api::IOrderDetailView> working;
            if (agent->queryOrders(true, 1, std::addressof(working)) != 0 || !working) return false;
            for (std::uint32_t i = 0; i < working->count(); ++i) {
                qmx::ZqSharedPtrT<api::IOrderDetail> detail;
                if (working->item(i, std::addressof(detail)) == 0 && detail)
                    orders.push_back(std::make_shared<ApiOrderView>(detail));
            }
            return !orders.empty();
        },
        20000);
    FixedChooser chooser;
    chooser.path = (dir_ / "orders.csv").wstring();
    SaveFileChooser* previousChooser = SetSaveFileChooser(&chooser);
    runner.script = [](QDialog& dialog) {
        ASSERT_NE(dynamic_cast<OutputWizardFrm*>(&dialog), nullptr);
        Control<QPushButton>(dialog, OutputWizardFrm::kSubmitButton)->click();
    };
    const ApiContractAgent accounts(agent);
    ExportOrdersToCsv(app.controller().getCsvSaveDialog(), accounts, true, orders);
    std::ifstream written(dir_ / "orders.csv", std::ios::binary);
    const std::string csv((std::istreambuf_iterator<char>(written)), {});
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);            // UTF-8 with its mark
    EXPECT_NE(csv.find("T_1,"), std::string::npos) << csv;  // the local file's header
    ASSERT_FALSE(orders.empty());
    EXPECT_NE(csv.find("A12345"), std::string::npos) << csv;
    EXPECT_TRUE(presenter_.confirmed.empty());
    // Again onto the same file: the user is asked before it is replaced.
    ExportOrdersToCsv(app.controller().getCsvSaveDialog(), accounts, true, orders);
    ASSERT_EQ(presenter_.confirmed.size(), 1u);
    EXPECT_NE(presenter_.confirmed[0].find(chooser.path), std::wstring::npos);
    EXPECT_EQ(chooser.asked, 2);
    SetSaveFileChooser(previousChooser);
    runner.script = nullptr;

    // Idle: the monotonic clock jumps past the timeout (120 minutes by default); the next
    // one-second check opens the prompt; its 61st tick locks the program and hides its windows;
    // the login password opens it again.
    JumpingClock idleClock;
    idleClock.jumpMs = 120ull * 60 * 1000 + 1000;
    view.OnOneSecond();
    auto findTop = [](auto* type) -> decltype(type) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = dynamic_cast<decltype(type)>(w); found && found->isVisible())
                return found;
        return nullptr;
    };
    UserActivePromptFrm* prompt = findTop(static_cast<UserActivePromptFrm*>(nullptr));
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(frame.isVisible());
    for (int tick = 0; tick < 61; ++tick) prompt->OnTimer();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_FALSE(clock->isVisible());
    UserActionBlockFrm* lock = findTop(static_cast<UserActionBlockFrm*>(nullptr));
    ASSERT_NE(lock, nullptr);
    // A wrong password keeps the lock.
    lock->PasswordEdit().setText(QStringLiteral("Demo-password"));
    QTest::keyClick(&lock->PasswordEdit(), Qt::Key_Return);
    EXPECT_TRUE(lock->isVisible());
    EXPECT_FALSE(frame.isVisible());
    lock->PasswordEdit().setText(QStringLiteral("demo-password"));
    QTest::keyClick(&lock->PasswordEdit(), Qt::Key_Return);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(clock->isVisible());
    ASSERT_NE(app.controller().idleSupervisor(), nullptr);
    EXPECT_TRUE(app.controller().idleSupervisor()->idleCheckEnabled());
    EXPECT_FALSE(app.controller().idleSupervisor()->hasLock());
    // The clock restarted: the next check opens nothing.
    view.OnOneSecond();
    EXPECT_FALSE(app.controller().idleSupervisor()->hasPrompt());

    EXPECT_TRUE(frame.close());
    app.ExitInstance();
}

// A trader never loses an order: one placed by the logged-in user (DEMO01, whose order replies
// come on its AE codes' topics) comes back as an order update through the broker, and the
// gateway's recovery brings it into the order list as well.
TEST_F(ShellEndToEnd, APlacedOrderComesBackAsAnUpdateAndThroughRecovery) {
    CVEXAApp app;
    {
        StartOptions options = Options();
        LoginDriver driver;
        ASSERT_TRUE(app.InitInstance(options));
    }
    vexa_test::StubWindow watcher(app.router());
    app.executor().subscribe(watcher.handle(), kEventOrderUpdate | kEventOrderListReady);
    auto agent = app.executor().getAgent();
    qmx::ZqSharedPtrT<api::IContract> contract;
    ASSERT_EQ(agent->getContract(L"HSIZ6", std::addressof(contract)), 0);
    const auto place = [&](const wchar_t* account, double price) {
        qmx::ZqSharedPtrT<api::ISingleOrder> order;
        ASSERT_EQ(agent->createSingleOrder(contract, std::addressof(order)), 0);
        order->setAction(1);
        order->setAccount(account);
        order->setQuantity(1);
        order->setSide(1);
        order->setOrderType(2);
        order->setPrice(price);  // far below the market: the order rests
        ASSERT_EQ(agent->placeOrder(order, 1), 0);
    };
    // Resting orders are in the working list (kind 1).
    const auto listed = [&](const std::wstring& account) {
        qmx::ZqSharedPtrT<api::IOrderDetailView> working;
        if (agent->queryOrders(true, 1, std::addressof(working)) != 0 || !working) return 0;
        int count = 0;
        for (std::uint32_t i = 0; i < working->count(); ++i) {
            qmx::ZqSharedPtrT<api::IOrderDetail> detail;
            if (working->item(i, std::addressof(detail)) == 0 && detail &&
                ApiOrderView(detail).getAccountId().value_or(L"") == account)
                ++count;
        }
        return count;
    };
    const auto updates = [&] { return watcher.Count(WM_VEXA_ORDER_UPDATE); };

    // Both accounts, under both AE codes: each order's reply arrives.
    for (const wchar_t* account : {L"A12345", L"B67890"}) {
        const std::size_t before = updates();
        const int inList = listed(account);
        place(account, 20000);
        EXPECT_TRUE(vexa_test::ProcessEventsUntil(
            [&] { return updates() > before && listed(account) > inList; }, 20000))
            << "account " << QString::fromWCharArray(account).toStdString() << ": updates "
            << updates() - before << ", listed " << listed(account) - inList;
    }

    // The recovery answer holds every order the user placed.
    const int inList = listed(L"A12345");
    const std::size_t ready = watcher.Count(WM_VEXA_ORDER_LIST_READY);
    agent->recoverOrders(true);
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return watcher.Count(WM_VEXA_ORDER_LIST_READY) > ready; }, 20000));
    EXPECT_EQ(listed(L"A12345"), inList);
    EXPECT_GE(listed(L"A12345"), 1);

    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
}

// The agent's working order of `account` at `price`, if any.
qmx::ZqSharedPtrT<api::IOrderDetail> WorkingOrder(const qmx::ZqSharedPtrT<api::IAgent>& agent,
                                                  const std::wstring& account, double price) {
    qmx::ZqSharedPtrT<api::IOrderDetailView> working;
    if (agent->queryOrders(true, 1, std::addressof(working)) != 0 || !working) return {};
    for (std::uint32_t i = 0; i < working->count(); ++i) {
        qmx::ZqSharedPtrT<api::IOrderDetail> detail;
        if (working->item(i, std::addressof(detail)) != 0 || !detail) continue;
        const ApiOrderView view(detail);
        if (view.getAccountId().value_or(L"") == account && view.getPrice() == price) return detail;
    }
    return {};
}

// DEMO01 made a second-factor user: the password is accepted, the gateway asks for the
// authenticator's code and sends the binding code with the address of its QR picture (a page
// of this test). The second-factor window shows both; the code typed in the login dialog
// completes the login through the agreement and the message.
class ShellEndToEndSecondFactor : public ShellEndToEnd {
protected:
    static constexpr const char* kBindingCode = "JBSWY3DPEHPK3PXP";
    static constexpr const wchar_t* kPasscode = L"246810";

    static void SetUpTestSuite() {
        vexa_test::TestApp();
        pages_ = std::make_unique<api::test::PageServer>();
        pages_->Serve("/qr.png", QrPicture());
        StartPeersWith("281 user=DEMO01 | DEMO01~:~" + std::string(kBindingCode) +
                       "~:~http://127.0.0.1:" + std::to_string(pages_->Port()) +
                       "/qr.png\n282 user=DEMO01 pass=246810 | T\n");
    }
    static void TearDownTestSuite() {
        ShellEndToEnd::TearDownTestSuite();
        pages_.reset();
    }
    // A 42 x 42 PNG: its left half black, its right half white.
    static std::string QrPicture() {
        QImage image(42, 42, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width() / 2; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png.toStdString();
    }

    static inline std::unique_ptr<api::test::PageServer> pages_;
};

TEST_F(ShellEndToEndSecondFactor, TheQrWindowTheCodeTheAgreementAndTheMessage) {
    CVEXAApp app;
    StartOptions options = Options();
    LoginDriver driver(kPasscode);
    ASSERT_TRUE(app.InitInstance(options));
    EXPECT_EQ(driver.seen, (std::set<std::wstring>{L"Login", L"QRCode", L"Security code",
                                                   L"Agreement", L"Message"}));
    // The picture came from the page, once, and is drawn: black on the left, white on the right.
    EXPECT_EQ(pages_->Requests(), 1);
    ASSERT_EQ(driver.qrPicture.size(), QSize(42, 42));
    EXPECT_EQ(driver.qrPicture.pixel(5, 20), qRgb(0, 0, 0));
    EXPECT_EQ(driver.qrPicture.pixel(36, 20), qRgb(255, 255, 255));
    ASSERT_FALSE(driver.qrDrawn.isNull());
    const int w = driver.qrDrawn.width(), h = driver.qrDrawn.height();
    EXPECT_EQ(driver.qrDrawn.pixel(w / 4, h / 2), qRgb(0, 0, 0));
    EXPECT_EQ(driver.qrDrawn.pixel(3 * w / 4, h / 2), qRgb(255, 255, 255));
    EXPECT_EQ(driver.qrCode.toStdString(), kBindingCode);
    // One passcode check for this user (the simulator answers only the right passcode, and
    // records it masked).
    ASSERT_TRUE(SimRecorded(dir_, 282, 1));
    const auto verified = SimRequests(dir_, 282);
    EXPECT_NE(verified[0].find("\"body\":[\"DEMO01\","), std::string::npos) << verified[0];

    CMainFrame* frame = app.mainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame->windowTitle().toStdWString().find(L"[User:DEMO01]"), std::wstring::npos)
        << frame->windowTitle().toStdString();
    EXPECT_TRUE(frame->close());
    app.ExitInstance();
}

// The order road through the program's own windows: BUY of the main panel with the
// confirmation on (the progress window opens and closes on the reply), a sell from a ticket,
// an amend (cancel, re-input at the new price) and a second amend of the same order, a cancel
// from the amend window, and a fill's done notice closed by a sent SMS. The order pages open
// the amend window and the done notice through the controller; they stand in for them here.
TEST_F(ShellEndToEnd, OrdersThroughTheProgramsWindows) {
    CVEXAApp app;
    {
        StartOptions options = Options();
        LoginDriver driver;
        ASSERT_TRUE(app.InitInstance(options));
    }
    CVEXAView& view = *app.mainView();
    ApplicationController& controller = app.controller();
    auto agent = app.executor().getAgent();
    ScriptedRunner runner;
    controller.getUserSettings().setPromptPlaceOrder(true);
    int confirmations = 0;
    runner.script = [&confirmations](QDialog& dialog) {
        ASSERT_NE(dynamic_cast<OrderProgressReportFrm*>(&dialog), nullptr);
        ++confirmations;
        dialog.findChild<QPushButton*>(QString::number(1215))->click();  // OK
    };
    // The hub's progress windows, as they are made.
    std::vector<std::weak_ptr<IOrderProgressReportFrm>> made;
    view.hub().setProgressWindowMaker(
        [&made, maker = controller.popups().makers().orderProgress](
            const qmx::ZqSharedPtrT<api::ISingleOrder>& order, bool sent) {
            auto window = maker(order, sent);
            made.push_back(window);
            return window;
        });

    // The simulator records a request after it has answered it: its record may trail the
    // reply by a moment, so a count is waited for.
    // Order replies come through messaging: an order placed before its account topics are
    // subscribed ("O" green) has its reply only through the next recovery.
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] {
        return LightUp(view, kCtlGatewayLight) && LightUp(view, kCtlPriceLight) &&
               LightUp(view, kCtlOrderLight);
    }));

    // BUY: HSIZ6 for A12345, one lot at 20001 (below the market: it rests).
    view.OnEventMessage(WM_VEXA_MAIN_SELECT_CONTRACT, reinterpret_cast<WParam>(L"HSIZ6"), 0);
    ASSERT_TRUE(TypeIntoComboBox(*Control<QComboBox>(view, kCtlAccount), QStringLiteral("A12345")));
    Control<QLineEdit>(view, kCtlPrice)->setText(QStringLiteral("20001"));
    Control<QLineEdit>(view, kCtlQuantity)->setText(QStringLiteral("1"));
    const std::size_t placesBefore = SimRequests(dir_, 284).size();
    QTest::mouseClick(Control<QPushButton>(view, kCtlBuy), Qt::LeftButton);
    EXPECT_EQ(confirmations, 1);
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return SimRequests(dir_, 284).size() > placesBefore; }, 20000));
    EXPECT_NE(SimRequests(dir_, 284).back().find("\"A12345\",\"HSIZ6\",12,2026,\"HKFE_F\",1,20001"),
              std::string::npos)
        << SimRequests(dir_, 284).back();
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return made.size() == 1 && view.hub().progressWindows().empty(); }, 20000))
        << "made " << made.size() << ", open " << view.hub().progressWindows().size();
    qmx::ZqSharedPtrT<api::IOrderDetail> bought;
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return static_cast<bool>(bought = WorkingOrder(agent, L"A12345", 20001)); }));

    // A sell from a ticket: HSIZ6 typed, B67890 typed and left by Tab, one lot at 30001. SELL
    // without a quantity is refused, then sent; the main panel stays on A12345 both times.
    const std::size_t sellsBefore = SimRequests(dir_, 284).size();
    Control<QPushButton>(view, kCtlOrderTicket)->click();
    ASSERT_EQ(controller.popups().orderTickets().size(), 1u);
    auto* ticket = dynamic_cast<OrderPlaceFrm*>(controller.popups().orderTickets()[0].get());
    ASSERT_NE(ticket, nullptr);
    ASSERT_TRUE(ticket->isVisible());
    ticket->Edit(1010)->setText(QStringLiteral("HSIZ6"));
    ASSERT_TRUE(TypeIntoComboBox(*ticket->Combo(1049), QStringLiteral("B67890"), false));
    QTest::keyClick(ticket->Combo(1049)->lineEdit(), Qt::Key_Tab);
    ticket->Edit(1018)->setText(QStringLiteral("30001"));
    ticket->Edit(1020)->clear();
    QComboBox& mainAccount = *Control<QComboBox>(view, kCtlAccount);
    QTest::mouseClick(ticket->findChild<QPushButton*>(QString::number(1028)),
                      Qt::LeftButton);  // SELL, refused
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(mainAccount.currentText(), QStringLiteral("A12345"));
    ticket->Edit(1020)->setText(QStringLiteral("1"));
    QTest::mouseClick(ticket->findChild<QPushButton*>(QString::number(1028)),
                      Qt::LeftButton);  // SELL
    EXPECT_EQ(mainAccount.currentText(), QStringLiteral("A12345"));
    EXPECT_EQ(confirmations, 2)
        << (presenter_.shown.empty()
                ? std::string()
                : QString::fromStdWString(presenter_.shown.back()).toStdString());
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return static_cast<bool>(WorkingOrder(agent, L"B67890", 30001)); }, 20000));
    ASSERT_TRUE(SimRecorded(dir_, 284, sellsBefore + 1));
    EXPECT_NE(SimRequests(dir_, 284).back().find("\"B67890\",\"HSIZ6\",12,2026,\"HKFE_F\",0,30001"),
              std::string::npos)
        << SimRequests(dir_, 284).back();

    // Amend: the bought order at 20011, then the re-input again at 20021. Each is a cancel
    // (Tag 153) and, once the withdrawal arrives, a re-input at the new price (Tag 259).
    const auto amend = [&](const qmx::ZqSharedPtrT<api::IOrderDetail>& order, const char* price) {
        controller.popups().showOrderAmendFrm(true, order, 0);
        auto* window = app.mainFrame()->findChild<OrderAmendFrm*>();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = dynamic_cast<OrderAmendFrm*>(w)) window = found;
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        window->Edit(1192)->setText(QString::fromLatin1(price));
        window->Button(1226)->click();  // Change
        EXPECT_FALSE(window->isVisible());
    };
    const std::size_t cancelsBefore = SimRequests(dir_, 153).size();
    const std::size_t reinputsBefore = SimRequests(dir_, 259).size();
    amend(bought, "20011");
    qmx::ZqSharedPtrT<api::IOrderDetail> amended;
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return static_cast<bool>(amended = WorkingOrder(agent, L"A12345", 20011)); }, 20000));
    EXPECT_TRUE(SimRecorded(dir_, 153, cancelsBefore + 1));
    ASSERT_TRUE(SimRecorded(dir_, 259, reinputsBefore + 1));
    EXPECT_NE(SimRequests(dir_, 259).back().find(",20011.0,1,"), std::string::npos)
        << SimRequests(dir_, 259).back();
    EXPECT_FALSE(WorkingOrder(agent, L"A12345", 20001));
    amend(amended, "20021");
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return static_cast<bool>(WorkingOrder(agent, L"A12345", 20021)); }, 20000));
    EXPECT_TRUE(SimRecorded(dir_, 153, cancelsBefore + 2));
    ASSERT_TRUE(SimRecorded(dir_, 259, reinputsBefore + 2));
    EXPECT_NE(SimRequests(dir_, 259).back().find(",20021.0,1,"), std::string::npos);
    EXPECT_FALSE(WorkingOrder(agent, L"A12345", 20011));
    // Amends and their re-inputs open no progress window beyond the two orders'.
    EXPECT_EQ(made.size(), 2u);

    // Cancel from the amend window (mode 1): the sell goes.
    controller.popups().showOrderAmendFrm(true, WorkingOrder(agent, L"B67890", 30001), 1);
    OrderAmendFrm* amendWindow = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<OrderAmendFrm*>(w)) amendWindow = found;
    ASSERT_NE(amendWindow, nullptr);
    QTest::mouseClick(amendWindow->Button(1227), Qt::LeftButton);  // Cancel
    EXPECT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return !WorkingOrder(agent, L"B67890", 30001); }, 20000));
    EXPECT_TRUE(SimRecorded(dir_, 153, cancelsBefore + 3));

    // A fill: a buy above the market fills at once; its done notice sends an SMS, whose
    // success closes it.
    vexa_test::StubWindow watcher(app.router());
    app.executor().subscribe(watcher.handle(), kEventOrderUpdate);
    qmx::ZqSharedPtrT<api::IOrderDetail> filled;
    watcher.onMessage = [&filled](unsigned message, WParam wParam, LParam) -> LResult {
        const auto* order = reinterpret_cast<const api::IOrderDetail*>(wParam);
        if (message == WM_VEXA_ORDER_UPDATE && order != nullptr &&
            TextOrEmpty(order->getStatus()) == L"DN")
            filled = qmx::ZqSharedPtrT<api::IOrderDetail>(const_cast<api::IOrderDetail*>(order));
        return 1;
    };
    Control<QLineEdit>(view, kCtlPrice)->setText(QStringLiteral("27000"));
    QTest::mouseClick(Control<QPushButton>(view, kCtlBuy), Qt::LeftButton);
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return static_cast<bool>(filled); }, 20000));
    ASSERT_TRUE(controller.popups().showOrderDoneWizardFrm(filled, true, false));
    QPointer<OrderDoneWizardFrm> notice;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<OrderDoneWizardFrm*>(w); found && found->isVisible())
            notice = found;
    ASSERT_FALSE(notice.isNull());
    const std::size_t smsBefore = SimRequests(dir_, 136).size();
    notice->SmsEdit()->setText(QStringLiteral("+852 9123 4567"));
    notice->SendButton()->click();
    // Closed, then destroyed by the controller.
    EXPECT_TRUE(vexa_test::ProcessEventsUntil([&] { return notice.isNull(); }, 20000));
    EXPECT_TRUE(SimRecorded(dir_, 136, smsBefore + 1));

    runner.script = nullptr;
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
}

// The program's F.Keys page (a widget without a meta-object of its own).
UserFunctionKeyPage* FunctionKeyPage(CVEXAView& view) {
    view.MakeRemainingPages();
    for (QWidget* w : view.findChildren<QWidget*>())
        if (auto* page = dynamic_cast<UserFunctionKeyPage*>(w)) return page;
    return nullptr;
}

// The main view's quantity field with the keyboard focus, as a user's key finds it; null when
// it did not get the focus.
QLineEdit* FocusedField(CVEXAApp& app) {
    auto* field = Control<QLineEdit>(*app.mainView(), kCtlQuantity);
    app.mainFrame()->activateWindow();
    field->setFocus();
    return vexa_test::ProcessEventsUntil([&] { return QApplication::focusWidget() == field; })
               ? field
               : nullptr;
}

// The function-key page: the buy key's rule set through its window (market order on, HSIZ6,
// one lot for A12345 at the last price + 500, so it fills); F1 pressed in the main view places
// the order at the page's own quote. The fill's OCO wizard stores a rule in OrderRule.ini and the
// page's OCO list shows it. After a restart the stored rule still places on F1.
TEST_F(ShellEndToEnd, FunctionKeyOrderAndAnOCORuleOnTheFKeysPage) {
    const fs::path ruleFile = dir_ / "data" / "VEXA" / "DEMO01" / "OrderRule.ini";
    {
        CVEXAApp app;
        {
            StartOptions options = Options();
            LoginDriver driver;
            ASSERT_TRUE(app.InitInstance(options));
        }
        CVEXAView& view = *app.mainView();
        ApplicationController& controller = app.controller();
        ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] {
            return LightUp(view, kCtlGatewayLight) && LightUp(view, kCtlPriceLight) &&
                   LightUp(view, kCtlOrderLight);
        }));
        vexa_test::StubWindow watcher(app.router());
        app.executor().subscribe(watcher.handle(), kEventOrderUpdate);
        qmx::ZqSharedPtrT<api::IOrderDetail> filled;
        watcher.onMessage = [&filled](unsigned message, WParam wParam, LParam) -> LResult {
            const auto* order = reinterpret_cast<const api::IOrderDetail*>(wParam);
            if (message == WM_VEXA_ORDER_UPDATE && order != nullptr &&
                TextOrEmpty(order->getStatus()) == L"DN" &&
                TextOrEmpty(order->getText4()) == L"A12345")
                filled =
                    qmx::ZqSharedPtrT<api::IOrderDetail>(const_cast<api::IOrderDetail*>(order));
            return 1;
        };

        // "Set Function Key" on the F.Keys page opens the window; its BUY page sets F1's rule.
        UserFunctionKeyPage* page = FunctionKeyPage(view);
        ASSERT_NE(page, nullptr);
        fkeys_test::BuyKeyRule rule;
        rule.marketSource = 0;  // last price
        rule.marketPriceDiff = QStringLiteral("500");
        rule.contract = QStringLiteral("HSIZ6");
        rule.quantity = QStringLiteral("1");
        rule.account = QStringLiteral("A12345");
        ASSERT_TRUE(fkeys_test::SetBuyKeyRule(*page, rule));
        EXPECT_TRUE(controller.getHotKeyRule(1).PlaceMarketOrder);
        EXPECT_TRUE(vexa_test::ProcessEventsUntil([&] {
            return Control<QLabel>(*page, 1360)->text() == QStringLiteral("Enabled");  // F1
        })) << Control<QLabel>(*page, 1360)->text().toStdString();

        // The page's own subscription brings the quote the key prices from.
        ASSERT_TRUE(vexa_test::ProcessEventsUntil(
            [&] { return fkeys_test::BuyKeyLastPrice(*page).has_value(); }, 20000));
        QLineEdit* focus = FocusedField(app);
        ASSERT_NE(focus, nullptr);
        const std::size_t placesBefore = SimRequests(dir_, 284).size();
        const std::string price =
            QString::number(*fkeys_test::BuyKeyLastPrice(*page) + 500, 'f', 1).toStdString();
        QTest::keyClick(focus, Qt::Key_F1);
        ASSERT_TRUE(vexa_test::ProcessEventsUntil(
            [&] { return SimRequests(dir_, 284).size() > placesBefore; }, 20000));
        const std::string sent = SimRequests(dir_, 284).back();
        EXPECT_NE(sent.find("\"A12345\",\"HSIZ6\",12,2026,\"HKFE_F\",1," + price + ",1,"),
                  std::string::npos)
            << sent;

        // Above the market it fills; its done notice offers "OCO", which opens the fill's
        // wizard and closes the notice. The wizard stores its rule, keyed by the order's
        // reference number as the gateway reported it.
        ASSERT_TRUE(
            vexa_test::ProcessEventsUntil([&] { return static_cast<bool>(filled); }, 20000));
        EXPECT_EQ(SimRequests(dir_, 284).size(), placesBefore + 1);  // one key, one order
        const std::wstring refNo = TextOrEmpty(filled->getReferenceNumber());
        ASSERT_FALSE(refNo.empty());
        const std::wstring filledNo = TextOrEmpty(filled->getOrderNumber());
        QPointer<OrderDoneWizardFrm> notice;
        ASSERT_TRUE(vexa_test::ProcessEventsUntil(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* found = dynamic_cast<OrderDoneWizardFrm*>(w);
                        found && found->isVisible() && found->IsSameOrder(filledNo))
                        notice = found;
                return !notice.isNull();
            },
            20000));
        ASSERT_TRUE(notice->OcoButton()->isVisible());
        QDir().mkpath(QString(VEXA_SCREENSHOT_DIR));
        notice->grab().save(QString(VEXA_SCREENSHOT_DIR) + "/done_notice_with_oco.png");
        QTest::mouseClick(notice->OcoButton(), Qt::LeftButton);
        EXPECT_TRUE(vexa_test::ProcessEventsUntil([&] { return notice.isNull(); }, 20000));
        std::shared_ptr<IOrderOCOWizardFrm> made;
        controller.popups().showOrderOCOWizardFrm(made, filled, true);  // the one open
        auto* wizard = dynamic_cast<OrderOCOWizardFrm*>(made.get());
        ASSERT_NE(wizard, nullptr);
        ASSERT_TRUE(wizard->isVisible());
        wizard->grab().save(QString(VEXA_SCREENSHOT_DIR) + "/oco_wizard_from_notice.png");
        QCheckBox* both = wizard->Box(1331);  // OCO: both legs
        QTest::mouseClick(both, Qt::LeftButton, {}, QPoint(6, both->height() / 2));
        ASSERT_TRUE(both->isChecked());
        // The fill is done, so Confirm and its Yes send the pair at once; neither leg asks
        // again (the order confirmation governs the orders the trader places himself).
        ScriptedRunner runner;
        int confirmations = 0;
        runner.script = [&confirmations](QDialog& dialog) {
            if (dynamic_cast<OrderProgressReportFrm*>(&dialog) != nullptr) ++confirmations;
        };
        const std::size_t legsBefore = SimRequests(dir_, 284).size();
        const std::size_t stopsBefore = SimRequests(dir_, 241).size();
        QTest::mouseClick(wizard->Button(1348), Qt::LeftButton);  // Confirm, answered Yes
        EXPECT_EQ(confirmations, 0);
        EXPECT_FALSE(wizard->isVisible());

        std::ifstream written(ruleFile);
        const std::string rules((std::istreambuf_iterator<char>(written)), {});
        for (const std::string& line :
             {"ORDER_RefNo_1=" + QString::fromStdWString(refNo).toStdString(),
              std::string("ORDER_Contract_1=HSIZ6"), std::string("ORDER_Account_1=A12345"),
              std::string("ORDER_Side_1=1"), std::string("ORDER_FilledQuantity_1=1"),
              std::string("ORDER_Status_1=1"), std::string("ORDER_AHFT_1=0")})  // not T+1
            EXPECT_NE(rules.find(line + "\n"), std::string::npos) << line << "\n" << rules;
        // The page's OCO list takes the rule from the announcement.
        CListCtrlEx& oco = page->List(kOCOList)->GetList();
        ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return oco.GetItemCount() == 1; }))
            << oco.GetItemCount();
        // The rule's number, then what its legs are doing.
        EXPECT_EQ(oco.GetItemText(0, 0).substr(0, refNo.size()), refNo);
        EXPECT_EQ(oco.GetItemText(0, 1), L"HSIZ6");
        EXPECT_TRUE(vexa_test::ProcessEventsUntil(
            [&] {
                return SimRequests(dir_, 284).size() > legsBefore &&
                       SimRequests(dir_, 241).size() > stopsBefore;
            },
            20000))
            << "both legs did not reach the gateway";
        EXPECT_EQ(confirmations, 0);

        EXPECT_TRUE(app.mainFrame()->close());
        app.ExitInstance();
    }

    // The next start reads F1's rule from the file; its page subscribes at once.
    {
        CVEXAApp again;
        {
            StartOptions options = Options();
            LoginDriver driver;
            ASSERT_TRUE(again.InitInstance(options));
        }
        UserFunctionKeyPage* page = FunctionKeyPage(*again.mainView());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(vexa_test::ProcessEventsUntil(
            [&] { return fkeys_test::BuyKeyLastPrice(*page).has_value(); }, 20000));
        QLineEdit* focus = FocusedField(again);
        ASSERT_NE(focus, nullptr);
        const std::size_t placesBefore = SimRequests(dir_, 284).size();
        QTest::keyClick(focus, Qt::Key_F1);
        EXPECT_TRUE(vexa_test::ProcessEventsUntil(
            [&] { return SimRequests(dir_, 284).size() == placesBefore + 1; }, 20000));
        EXPECT_TRUE(again.mainFrame()->close());
        again.ExitInstance();
    }
    // The suite's later tests start without these rules.
    fs::remove(ruleFile);
}

// The idle lock stops every order: with F1's quick order set and priced, the prompt runs out and
// the lock comes up; F1 pressed in its password box, and a click on the hidden main view's BUY,
// reach no window and send nothing. Once opened with the password, F1 in the main view sends
// its one order: the simulator then has exactly that one.
TEST_F(ShellEndToEnd, NoHotKeyOrderPassesTheIdleLock) {
    const fs::path ruleFile = dir_ / "data" / "VEXA" / "DEMO01" / "OrderRule.ini";
    CVEXAApp app;
    {
        StartOptions options = Options();
        LoginDriver driver;
        ASSERT_TRUE(app.InitInstance(options));
    }
    CVEXAView& view = *app.mainView();
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] {
        return LightUp(view, kCtlGatewayLight) && LightUp(view, kCtlPriceLight) &&
               LightUp(view, kCtlOrderLight);
    }));
    // Texts from the server show as they came in every label the program shows.
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* label = qobject_cast<QLabel*>(widget);
        if (label != nullptr && label->isVisible()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
    UserFunctionKeyPage* page = FunctionKeyPage(view);
    ASSERT_NE(page, nullptr);
    fkeys_test::BuyKeyRule rule;
    rule.marketSource = 0;
    rule.marketPriceDiff = QStringLiteral("0");
    rule.contract = QStringLiteral("HSIZ6");
    rule.quantity = QStringLiteral("1");
    rule.account = QStringLiteral("A12345");
    ASSERT_TRUE(fkeys_test::SetBuyKeyRule(*page, rule));
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return fkeys_test::BuyKeyLastPrice(*page).has_value(); }, 20000));
    const std::size_t placesBefore = SimRequests(dir_, 284).size();

    JumpingClock idleClock;
    idleClock.jumpMs = 120ull * 60 * 1000 + 1000;
    view.OnOneSecond();
    UserActivePromptFrm* prompt = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<UserActivePromptFrm*>(w); found && found->isVisible())
            prompt = found;
    ASSERT_NE(prompt, nullptr);
    // With the prompt up, F1 in the main view's field is already dead.
    auto* quantity = Control<QLineEdit>(view, kCtlQuantity);
    QTest::keyClick(quantity, Qt::Key_F1);
    for (int tick = 0; tick < 61; ++tick) prompt->OnTimer();
    UserActionBlockFrm* lock = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<UserActionBlockFrm*>(w); found && found->isVisible())
            lock = found;
    ASSERT_NE(lock, nullptr);
    ASSERT_FALSE(app.mainFrame()->isVisible());
    lock->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(lock));
    QTest::mouseClick(&lock->PasswordEdit(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), &lock->PasswordEdit());
    QTest::keyClick(&lock->PasswordEdit(), Qt::Key_F1);
    QTest::keyClick(&lock->PasswordEdit(), Qt::Key_F5);
    QTest::mouseClick(Control<QPushButton>(view, kCtlBuy), Qt::LeftButton);
    // Typing in the lock still works: the password opens it.
    QTest::keyClicks(&lock->PasswordEdit(), "demo-password");
    QTest::keyClick(&lock->PasswordEdit(), Qt::Key_Return);
    ASSERT_TRUE(app.mainFrame()->isVisible());

    // F1 now for two lots, told apart from any one-lot order sent under the lock. Setting the
    // rule subscribes its contract again, and F1 sends nothing until the price is back.
    rule.quantity = QStringLiteral("2");
    ASSERT_TRUE(fkeys_test::SetBuyKeyRule(*page, rule));
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return fkeys_test::BuyKeyLastPrice(*page).has_value(); }, 20000));
    QLineEdit* focus = FocusedField(app);
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_F1);
    const std::regex twoLots(R"("A12345","HSIZ6",12,2026,"HKFE_F",1,[0-9.]+,2,)");
    const auto sentSince = [&] {
        const auto all = SimRequests(dir_, 284);
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(placesBefore),
                                        all.end());
    };
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] {
            for (const std::string& sent : sentSince())
                if (std::regex_search(sent, twoLots)) return true;
            return false;
        },
        20000))
        << presenter_.Said();
    // Orders leave one at a time in the order they were asked for: any order sent under the
    // lock would have reached the simulator first.
    const auto sent = sentSince();
    ASSERT_EQ(sent.size(), 1u) << sent.front();

    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
    fs::remove(ruleFile);
}

// Every way the program ends closes every window of the program, whatever is open (the server
// clock and the function-key settings, which only hide on their close box, among them), saves what
// the exit saves and ends the event loop: "Yes" to the exit question, the idle lock's exit, a
// session the server ended (told first) and the desktop's session ending (SIGTERM).
struct Ending {
    const char* name;
    std::function<void(CVEXAApp&)> end;
    bool askedToExit;  // "Are you sure to exit?" was asked
    bool toldSession;  // the session's end was told
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

class ProgramEndEndToEnd : public ShellEndToEnd, public ::testing::WithParamInterface<Ending> {
public:
    static int Push(const std::string& what) { return Run("push " + dir_.string() + " " + what); }
};

TEST_P(ProgramEndEndToEnd, ClosesEveryWindowSavesAndEndsTheLoop) {
    const Ending& ending = GetParam();
    CVEXAApp app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    CVEXAView& view = *app.mainView();
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return LightUp(view, kCtlGatewayLight); }));
    PopupWindowManager& popups = app.controller().popups();
    std::shared_ptr<IOrderPlaceFrm> ticket;
    ASSERT_TRUE(popups.showOrderPlaceFrm(ticket));
    ticket->ShowWindow(kSwShowNormal);
    popups.showQuickTradeFrm();
    popups.showMarginTableFrm();
    QTest::mouseClick(Control<QPushButton>(view, kCtlServerClock), Qt::LeftButton);
    UserFunctionKeyPage* keys = FunctionKeyPage(view);
    ASSERT_NE(keys, nullptr);
    for (auto* button : keys->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Set Function Key"))
            QTest::mouseClick(button, Qt::LeftButton);
    std::size_t open = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) open += window->isVisible() ? 1 : 0;
    EXPECT_GE(open, 6u);
    const fs::path setting = dir_ / "data" / "VEXA" / "DEMO01" / "Setting.ini";
    fs::remove(setting);

    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                dialog->reject();
        QApplication::exit(1);
    });
    watchdog.start(30000);
    QTimer::singleShot(0, [&] { ending.end(app); });
    const int ended = QApplication::exec();
    watchdog.stop();
    EXPECT_FALSE(timedOut) << ending.name << ": the program did not end; " << presenter_.Said();
    EXPECT_EQ(ended, 0);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << typeid(*window).name() << " \""
                                          << window->windowTitle().toStdString() << "\" left open";
    EXPECT_TRUE(fs::exists(setting)) << "nothing saved";
    const std::wstring question = L"Are you sure to exit?";
    EXPECT_EQ(std::count(presenter_.confirmed.begin(), presenter_.confirmed.end(), question),
              ending.askedToExit ? 1 : 0);
    EXPECT_EQ(std::count_if(presenter_.shown.begin(), presenter_.shown.end(),
                            [](const std::wstring& text) {
                                return text.starts_with(L"The server ended the session");
                            }),
              ending.toldSession ? 1 : 0);
    app.ExitInstance();
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, ProgramEndEndToEnd,
    ::testing::Values(Ending{"YesToTheExitQuestion",
                             [](CVEXAApp& app) { app.mainFrame()->close(); }, true, false},
                      Ending{"TheIdleLocksExit",
                             [](CVEXAApp& app) {
                                 {
                                     JumpingClock idle;
                                     idle.jumpMs = 120ull * 60 * 1000 + 1000;
                                     app.mainView()->OnOneSecond();
                                 }
                                 const auto shown = [](auto* type) -> decltype(type) {
                                     for (QWidget* w : QApplication::topLevelWidgets())
                                         if (auto* found = dynamic_cast<decltype(type)>(w);
                                             found && found->isVisible())
                                             return found;
                                     return nullptr;
                                 };
                                 UserActivePromptFrm* prompt =
                                     shown(static_cast<UserActivePromptFrm*>(nullptr));
                                 ASSERT_NE(prompt, nullptr);
                                 for (int tick = 0; tick < 61; ++tick) prompt->OnTimer();
                                 UserActionBlockFrm* lock =
                                     shown(static_cast<UserActionBlockFrm*>(nullptr));
                                 ASSERT_NE(lock, nullptr);
                                 lock->windowHandle()->close();  // its close box
                             },
                             false, false},
                      Ending{"TheServerEndsTheSession",
                             [](CVEXAApp&) { ASSERT_EQ(ProgramEndEndToEnd::Push("push 5"), 0); },
                             false, true},
                      Ending{"TheDesktopsSessionEnds",
                             [](CVEXAApp&) { ::kill(::getpid(), SIGTERM); }, false, false}),
    [](const ::testing::TestParamInfo<Ending>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace dorvane::vexa::frontend
