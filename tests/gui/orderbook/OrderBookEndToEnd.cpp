// The order book in the program, in-process over the real libraries: the application object
// with its real windows (offscreen), libVEXAApi.so, vexa-gatewaysim and a private mosquitto
// started as the demo starts them (scripts/vexa-peers.sh). Orders go in through the agent or
// the pages' own buttons and come back through the broker into the local panel's lists.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "EndToEnd.h"
#include "QtTestApp.h"
#include "gui/alerts/MarginWindows.h"
#include "gui/common/ApiViews.h"
#include "gui/common/LocalizedText.h"
#include "gui/common/UserMessages.h"
#include "gui/common/WindowKit.h"
#include "gui/controller/PopupWindowManager.h"
#include "gui/controls/DataGrid.h"
#include "gui/controls/ListCtrlEx.h"
#include "gui/marketdata/MarketDataPage.h"
#include "gui/orderbook/ApprovalRules.h"
#include "gui/orderbook/OrderBookPages.h"
#include "gui/orderbook/OrderBookWindows.h"
#include "gui/orderbook/StopLimitPage.h"
#include "gui/orders/trade/QuickTradeFrm.h"
#include "gui/orders/windows/OrderAmendFrm.h"
#include "gui/services/dialogs/SystemBoxes.h"
#include "gui/shell/MainFrame.h"
#include "gui/shell/MainView.h"
#include "gui/shell/MainViewRules.h"
#include "gui/shell/VEXAApp.h"
#include "gui/shell/login/LoginFrm.h"
#include "tests/e2e/AgentLoader.h"

namespace dorvane::vexa::frontend {
namespace {

namespace fs = std::filesystem;
using namespace vexa_test;

// Modal dialogs are shown and confirmed at once (the order confirmation's OK).
struct ConfirmingRunner final : window_kit::DialogRunner {
    window_kit::DialogRunner* previous;
    ConfirmingRunner() : previous(window_kit::SetDialogRunner(this)) {}
    ~ConfirmingRunner() override { window_kit::SetDialogRunner(previous); }
    int runModal(QDialog& dialog) override {
        dialog.show();
        QApplication::processEvents();
        dialog.accept();
        return QDialog::Accepted;
    }
};

// The row of `list` with a cell reading `text`; -1 when none.
int RowWith(CListCtrlEx& list, const std::wstring& text) {
    for (int row = 0; row < list.GetItemCount(); ++row)
        for (int col = 0; col < list.GetColumnCount(); ++col)
            if (list.GetItemText(row, col) == text) return row;
    return -1;
}

// Notes the sound files the program plays.
class HeardSounds final : public SoundPlayer {
public:
    HeardSounds() : previous_(SetSoundPlayer(this)) {}
    ~HeardSounds() override { SetSoundPlayer(previous_); }
    bool playAsync(const std::wstring& path) override {
        std::lock_guard lock(lock_);
        played_.push_back(fs::path(path).filename().wstring());
        return true;
    }
    std::size_t Count(const std::wstring& file) {
        std::lock_guard lock(lock_);
        return static_cast<std::size_t>(std::count(played_.begin(), played_.end(), file));
    }

private:
    SoundPlayer* previous_;
    std::mutex lock_;
    std::vector<std::wstring> played_;
};

// Another user's program: an agent of the API library, logged in and placing orders without a
// window. The client library holds one session a process, so it runs in a process of its own
// (OtherProgram). Its events arrive on its own notification thread.
class OtherLogin final : public api::AgentEvent {
public:
    // Logged in as `user` with its reference data loaded; false when a step failed.
    bool LogIn(const wchar_t* user) {
        qmx::ZqSharedPtrT<qmx::IObjectFactory> factory;
        api::IAgentFactory* agents = api::e2e::LoadAgentFactory(foundation_, factory);
        StartOptions start{};
        start.skipFFODownload = 1;
        if (agents == nullptr || agents->createAgent(&start, this, std::addressof(agent)) != 0 ||
            !agent || agent->connect(0) != 0 || !Wait([this] { return locations_; }))
            return false;
        qmx::ZqSharedPtrT<api::ObjectList<api::ILocationInfo>> list;
        qmx::ZqSharedPtrT<api::ILocationInfo> location;
        if (agent->getLocationInfoList(std::addressof(list)) != 0 || !list ||
            list->item(0, std::addressof(location)) != 0)
            return false;
        return agent->login(user, L"demo-password", location, false) == 0 &&
               Wait([this] { return loaded_; });
    }
    // A local limit order of `quantity` lots; its number once the gateway took it.
    std::wstring Place(const wchar_t* account, int side, double price, int quantity) {
        qmx::ZqSharedPtrT<api::IContract> contract;
        qmx::ZqSharedPtrT<api::ISingleOrder> order;
        qmx::ZqSharedPtrT<api::IAccount> owner;
        if (agent->getContract(L"HSIZ6", std::addressof(contract)) != 0 ||
            agent->createSingleOrder(contract, std::addressof(order)) != 0 || !order ||
            agent->getAccount(account, std::addressof(owner)) != 0 || !owner)
            return {};
        order->setAction(1);
        order->setAccount(account);
        order->setAe(TextOrEmpty(owner->getAeCode()).c_str());
        order->setQuantity(static_cast<std::uint32_t>(quantity));
        order->setSide(static_cast<std::uint32_t>(side));
        order->setOrderType(2);
        order->setPrice(price);
        std::size_t before;
        {
            std::lock_guard lock(lock_);
            before = placed_.size();
        }
        if (agent->placeOrder(order, 1) != 0 ||
            !Wait([&] { return placed_.size() > before && placed_.back() > 0; }))
            return {};
        std::lock_guard lock(lock_);
        return std::to_wstring(placed_.back());
    }
    void LogOut() {
        if (agent) agent->shutdown(0);
        agent = nullptr;
    }
    virtual ~OtherLogin() { LogOut(); }

    void onLoadProgress(std::int32_t stage) override {
        Set(stage == 0 ? locations_ : loaded_, stage);
    }
    void onOrderPlaced(const qmx::ZqSharedPtrT<frontend::OrderPlacedResult>& result) override {
        const auto code = result->getCode();
        std::lock_guard lock(lock_);
        placed_.push_back(code.HasValue() ? code.value : 0);
        changed_.notify_all();
    }

    qmx::ZqSharedPtrT<api::IAgent> agent;

private:
    void Set(bool& flag, std::int32_t stage) {
        if (stage != 0 && stage != 3) return;
        std::lock_guard lock(lock_);
        flag = true;
        changed_.notify_all();
    }
    bool Wait(const std::function<bool()>& done) {
        std::unique_lock lock(lock_);
        return changed_.wait_for(lock, std::chrono::seconds(20), done);
    }

    qmx::ZqSharedPtrT<qmx::tbx::IFoundation> foundation_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool locations_ = false, loaded_ = false;
    std::vector<std::int32_t> placed_;
};

// This test program started again as another user's program: it logs in as
// VEXA_BOOK_E2E_LOGIN, says "ready", then places one order for each line
// "<account> <side> <price> <quantity>" on its input and answers the order's number ("0" when
// refused), until its input ends. Its answers are the lines that start "other: " (the libraries
// write to the same output).
constexpr char kOtherLoginVariable[] = "VEXA_BOOK_E2E_LOGIN";

int RunOtherLogin(const char* user) {
    OtherLogin login;
    if (!login.LogIn(QString::fromUtf8(user).toStdWString().c_str())) return 1;
    std::cout << "\nother: ready" << std::endl;
    std::string account;
    int side = 0, quantity = 0;
    double price = 0;
    while (std::cin >> account >> side >> price >> quantity) {
        const std::wstring number = login.Place(
            QString::fromStdString(account).toStdWString().c_str(), side, price, quantity);
        std::cout << "\nother: "
                  << (number.empty() ? std::string("0")
                                     : QString::fromStdWString(number).toStdString())
                  << std::endl;
    }
    login.LogOut();
    return 0;
}

// The other user's program as the tests drive it, waiting on its answers with time-outs.
class OtherProgram {
public:
    bool Start(const QString& user) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kOtherLoginVariable), user);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/proc/self/exe"), {});
        return process_.waitForStarted(10000) && Line() == "ready";
    }
    // The number of a local limit order placed by the other user; empty when none.
    std::wstring Place(const wchar_t* account, int side, double price, int quantity) {
        const std::string request = QString::fromWCharArray(account).toStdString() + " " +
                                    std::to_string(side) + " " + std::to_string(price) + " " +
                                    std::to_string(quantity) + "\n";
        process_.write(request.c_str());
        const std::string number = Line();
        return number.empty() || number == "0" ? std::wstring()
                                               : QString::fromStdString(number).toStdWString();
    }
    ~OtherProgram() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(20000)) process_.kill();
    }

private:
    // Its next answer, within 30 s; empty when none came.
    std::string Line() {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine().trimmed();
                if (line.startsWith("other: ")) return line.mid(7).toStdString();
            }
            if (timer.elapsed() > 30000 || process_.state() == QProcess::NotRunning) return {};
            process_.waitForReadyRead(100);
        }
    }
    QProcess process_;
};

class OrderBookEndToEnd : public PeersEndToEnd {
protected:
    void SetUp() override { PeersEndToEnd::SetUp(); }
    // The program started and logged in as `login`, with that user's messaging password.
    void StartProgram(const std::wstring& login = L"DEMO01") {
        const fs::path ini = dir_ / "config" / "VEXA.ini";
        std::ifstream in(ini);
        std::ifstream secret(dir_ / "broker" / ("password." + fs::path(login).string()));
        std::string line, password, settings;
        ASSERT_TRUE(std::getline(secret, password)) << "no broker user " << fs::path(login);
        while (std::getline(in, line))
            settings += (line.rfind("Password=", 0) == 0 ? "Password=" + password : line) + "\n";
        in.close();
        std::ofstream(ini) << settings;

        StartOptions options = PresetStartOptions();
        ApplyStartArgument(options, L"-noupdate");
        ApplyStartArgument(options, L"-setLoginID=" + login);
        ApplyStartArgument(options, L"-setLoginCredential=demo-password");
        LoginDriver driver;
        ASSERT_TRUE(app_.InitInstance(options));
        started_ = true;
        for (QWidget* w : app_.mainView()->findChildren<QWidget*>()) {
            auto* panel = dynamic_cast<OrderPanelPage*>(w);
            if (panel != nullptr && panel->rules().local()) local_ = panel;
        }
        ASSERT_NE(local_, nullptr);
        agent_ = app_.executor().getAgent();
        ASSERT_EQ(agent_->getContract(L"HSIZ6", std::addressof(contract_)), 0);
    }
    void TearDown() override {
        if (started_) {
            if (app_.mainFrame() != nullptr) {
                EXPECT_TRUE(app_.mainFrame()->close());
            }
            app_.ExitInstance();
        }
        PeersEndToEnd::TearDown();
    }

    // A local order placed through the agent; its number once the gateway has it.
    std::wstring Place(const wchar_t* account, int side, double price, int quantity) {
        qmx::ZqSharedPtrT<api::ISingleOrder> order;
        EXPECT_EQ(agent_->createSingleOrder(contract_, std::addressof(order)), 0);
        if (!order) return {};
        order->setAction(1);
        order->setAccount(account);
        order->setQuantity(quantity);
        order->setSide(side);
        order->setOrderType(2);
        order->setPrice(price);
        EXPECT_EQ(agent_->placeOrder(order, 1), 0);
        std::wstring number;
        vexa_test::ProcessEventsUntil(
            [&] {
                number = NumberOf(account, price, quantity);
                return !number.empty();
            },
            20000);
        return number;
    }
    // The number of the agent's order of `account` at `price` for `quantity` lots, in any list.
    std::wstring NumberOf(const std::wstring& account, double price, int quantity) {
        for (int kind = 0; kind < 4; ++kind) {
            qmx::ZqSharedPtrT<api::IOrderDetailView> list;
            if (agent_->queryOrders(true, kind, std::addressof(list)) != 0 || !list) continue;
            for (std::uint32_t i = 0; i < list->count(); ++i) {
                qmx::ZqSharedPtrT<api::IOrderDetail> detail;
                if (list->item(i, std::addressof(detail)) != 0 || !detail) continue;
                const ApiOrderView view(detail);
                if (view.getAccountId().value_or(L"") == account && view.getPrice() == price &&
                    view.getQuantity() == quantity)
                    return TextOrEmpty(detail->getOrderNumber());
            }
        }
        return {};
    }
    qmx::ZqSharedPtrT<api::IOrderDetail> Detail(const std::wstring& number) {
        for (int kind = 0; kind < 4; ++kind) {
            qmx::ZqSharedPtrT<api::IOrderDetailView> list;
            if (agent_->queryOrders(true, kind, std::addressof(list)) != 0 || !list) continue;
            for (std::uint32_t i = 0; i < list->count(); ++i) {
                qmx::ZqSharedPtrT<api::IOrderDetail> detail;
                if (list->item(i, std::addressof(detail)) == 0 && detail &&
                    TextOrEmpty(detail->getOrderNumber()) == number)
                    return detail;
            }
        }
        return {};
    }
    // Whether the agent holds a record of that order (or of its fill) with that status.
    bool HasRecord(const std::wstring& number, const std::wstring& status) {
        for (int kind = 0; kind < 4; ++kind) {
            qmx::ZqSharedPtrT<api::IOrderDetailView> list;
            if (agent_->queryOrders(true, kind, std::addressof(list)) != 0 || !list) continue;
            for (std::uint32_t i = 0; i < list->count(); ++i) {
                qmx::ZqSharedPtrT<api::IOrderDetail> detail;
                if (list->item(i, std::addressof(detail)) == 0 && detail &&
                    (TextOrEmpty(detail->getOrderNumber()) == number ||
                     TextOrEmpty(detail->getReferenceNumber()) == number) &&
                    TextOrEmpty(detail->getStatus()) == status)
                    return true;
            }
        }
        return false;
    }
    CListCtrlEx& Working() { return local_->Page(0)->view().list(); }
    CListCtrlEx& Pending() { return local_->Page(1)->view().list(); }
    CListCtrlEx& Done() { return local_->DoneList().list(); }
    static bool Listed(CListCtrlEx& list, const std::wstring& number) {
        return RowWith(list, number) >= 0;
    }
    static std::string Tail() {
        std::ifstream in(dir_ / "sim.out");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::string tail;
        for (std::size_t i = lines.size() > 6 ? lines.size() - 6 : 0; i < lines.size(); ++i)
            tail += lines[i].substr(0, 300) + "\n";
        return tail;
    }
    // The simulator's record lines of the requests with that Tag.
    static std::vector<std::string> Requests(int tag) { return SimRequests(dir_, tag); }

    bool started_ = false;
    CVEXAApp app_;
    OrderPanelPage* local_ = nullptr;
    qmx::ZqSharedPtrT<api::IAgent> agent_;
    qmx::ZqSharedPtrT<api::IContract> contract_;
};

// A resting buy shows in Working and moves to the done list when the market comes down to it;
// another is cancelled from the panel's Cancel through the amend window.
TEST_F(OrderBookEndToEnd, WorkingOrderFillsIntoDoneAndOneIsCancelledFromThePanel) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::wstring filled = Place(L"A12345", 1, 10007, 1);
    const std::wstring cancelled = Place(L"A12345", 1, 10001, 1);
    ASSERT_FALSE(filled.empty());
    ASSERT_FALSE(cancelled.empty());
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return Listed(Working(), filled) && Listed(Working(), cancelled); }, 20000))
        << "working rows: " << Working().GetItemCount();
    EXPECT_FALSE(Listed(Done(), filled));

    // The market touches 10007 once: the first buy fills, the second rests.
    ASSERT_EQ(Run("push " + dir_.string() + " price HSIZ6 10007"), 0);
    EXPECT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return !Listed(Working(), filled) && Listed(Done(), filled); }, 20000))
        << "working " << Listed(Working(), filled) << ", done " << Listed(Done(), filled);
    EXPECT_TRUE(Listed(Working(), cancelled));

    // Cancel with the row chosen by the mouse (the press on Cancel takes the list's focus):
    // the amend window opens to cancel that order; its Cancel withdraws.
    ShowOnlyRunner runner;
    local_->tabs()->setCurrentIndex(0);
    ASSERT_TRUE(ActivateWindow(*local_->window()));
    const int row = RowWith(Working(), cancelled);
    ASSERT_GE(row, 0);
    const QRect cell = Working().visualRect(Working().model()->index(row, 1));
    QTest::mouseClick(Working().viewport(), Qt::LeftButton, {}, cell.center());
    const std::size_t cancels = Requests(153).size();
    QTest::mouseClick(local_->Button(1073), Qt::LeftButton);
    auto* amend = TopLevel<OrderAmendFrm>();
    ASSERT_NE(amend, nullptr);
    EXPECT_EQ(amend->focusWidget(), amend->Button(1227));
    ASSERT_TRUE(amend->rules().order());
    EXPECT_EQ(TextOrEmpty(amend->rules().order()->getOrderNumber()), cancelled);
    QTest::mouseClick(amend->Button(1227), Qt::LeftButton);
    EXPECT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return !Listed(Working(), cancelled) && Listed(Done(), cancelled); }, 20000));
    EXPECT_TRUE(SimRecorded(dir_, 153, cancels + 1));
}

// SUP01 supervises DEMO01. DEMO01's program places two orders over 100 lots: one before the
// supervisor logs in (its recovery brings it), one after (through every account's replies).
// The supervisor's Need Approval tab lists both and reminds with "Approval.wav"; a double-click
// opens the approval window, filled from the gateway's answers. APPROVE with a reason holding
// a quote and a backslash sends the escaped approval record (LogData) and the approval; the
// order fills into the done list. REJECT sends its record and the order ends rejected.
TEST_F(OrderBookEndToEnd, SupervisorApprovesAndRejectsTheOrdersOfASupervisedLogin) {
    OtherProgram demo;
    ASSERT_TRUE(demo.Start(QStringLiteral("DEMO01")));
    const std::wstring approved = demo.Place(L"A12345", 1, 27001, 150);
    ASSERT_FALSE(approved.empty());

    // Staff log in only from the office network, which this machine's settings name.
    const fs::path office =
        dir_ / "data" / "VEXA" / "Dorvane Securities" / "VEXA" / "application_settings";
    fs::create_directories(office);
    std::ofstream(office / "Network.ini") << "[NetworkConfig]\nNetworkUAT=I\n";
    HeardSounds sounds;
    ASSERT_NO_FATAL_FAILURE(StartProgram(L"SUP01"));
    ASSERT_EQ(local_->tabs()->count(), 3);
    CListCtrlEx& waiting = local_->Page(2)->view().list();
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return Listed(waiting, approved); }, 20000))
        << "need-approval rows: " << waiting.GetItemCount();
    const std::wstring rejected = demo.Place(L"A12345", 1, 10011, 120);
    ASSERT_FALSE(rejected.empty());
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] { return Listed(waiting, rejected); }, 20000));
    EXPECT_TRUE(
        vexa_test::ProcessEventsUntil([&] { return sounds.Count(L"Approval.wav") > 0; }, 5000));
    EXPECT_FALSE(Listed(Working(), approved));
    EXPECT_FALSE(Listed(Pending(), approved));

    // A reason as a user's reason list may hold it: a quote and a backslash.
    const std::wstring oddReason = L"Margin \"topped up\" C:\\ok";
    app_.controller().getApprovalReasons().push_back(oddReason);
    local_->tabs()->setCurrentIndex(2);

    struct Decision {
        const std::wstring& number;
        bool approve;
        int reason;  // index in its list
        const char* function;
        int tag;  // the approval or the rejection
        std::wstring approveReason, rejectReason;
        const char* status;  // the order at the end
    };
    const Decision decisions[] = {
        {approved, true, -1, "Approval Order", 131, oddReason, L"Not Enough Margin", "DN"},
        {rejected, false, 1, "Reject Order", 130, L"Released Margin", L"Over Margin Limit", "RJ"},
    };
    for (const Decision& d : decisions) {
        SCOPED_TRACE(d.function);
        const int row = RowWith(waiting, d.number);
        ASSERT_GE(row, 0);
        const QRect cell = waiting.visualRect(waiting.model()->index(row, 1));
        QTest::mouseDClick(waiting.viewport(), Qt::LeftButton, {}, cell.center());
        auto* window = TopLevel<LocalOrderApprovalWizardFrm>();
        ASSERT_NE(window, nullptr);
        const auto value = [&](int id) { return window->Value(id)->text().toStdWString(); };
        EXPECT_EQ(value(approval::kOrderNo), d.number);
        EXPECT_EQ(value(approval::kInputer), L"DEMO01");
        EXPECT_EQ(value(approval::kAccountName), L"CHAN TAI MAN");
        EXPECT_EQ(value(approval::kAECode), L"AE01");
        EXPECT_EQ(value(approval::kBlackRecord), L"NO");
        EXPECT_EQ(value(approval::kLoginId), L"SUP01");
        // The balance and the supervisor's limits come from the gateway.
        ASSERT_TRUE(vexa_test::ProcessEventsUntil(
            [&] {
                return value(approval::kEquity) != L"-" && value(approval::kTodayApproved) != L"-";
            },
            20000));
        EXPECT_NE(value(approval::kMarginRatio), L"-");
        EXPECT_NE(value(approval::kSingleTradeLimit), L"-");

        const std::size_t records = Requests(388).size(), calls = Requests(d.tag).size();
        QComboBox* reasons =
            window->Combo(d.approve ? approval::kApproveReasons : approval::kRejectReasons);
        reasons->setCurrentIndex(d.reason < 0 ? reasons->count() - 1 : d.reason);
        window->Button(d.approve ? approval::kApprove : approval::kReject)->click();
        EXPECT_FALSE(window->isVisible());
        ASSERT_TRUE(vexa_test::ProcessEventsUntil(
            [&] { return Requests(388).size() > records && Requests(d.tag).size() > calls; },
            20000))
            << Tail();

        // LogData: function, user, version, the record; the record is JSON with the 27 pairs.
        const auto logged = nlohmann::json::parse(Requests(388).back())["body"];
        ASSERT_EQ(logged.size(), 4u);
        EXPECT_EQ(logged[0], d.function);
        EXPECT_EQ(logged[1], "SUP01");
        nlohmann::json record;
        ASSERT_NO_THROW(record = nlohmann::json::parse(logged[3].get<std::string>())) << logged[3];
        ASSERT_TRUE(record.is_object());
        EXPECT_EQ(record.size(), 27u);
        const auto text = [](const std::wstring& w) {
            return QString::fromStdWString(w).toStdString();
        };
        const std::string price = d.approve ? "27001" : "10011";
        const std::string quantity = d.approve ? "150" : "120";
        const std::pair<const char*, std::string> pairs[] = {
            {"ordernumber", text(d.number)},
            {"contract", "HSIZ6"},
            {"buysell", "Buy"},
            {"price", price},
            {"quantity", quantity},
            {"inputby", "DEMO01"},
            {"code", "A12345"},
            {"name", "CHAN TAI MAN"},
            {"ae", "AE01"},
            {"currentaccount", "SUP01"},
            {"postil", ""},
            {"approvereason", text(d.approveReason)},
            {"rejectreason", text(d.rejectReason)},
        };
        for (const auto& [key, expected] : pairs)
            EXPECT_EQ(record.value(key, "?"), expected) << key;
        const std::string& raw = logged[3].get_ref<const std::string&>();
        EXPECT_EQ(raw.rfind("{\"ordernumber\":", 0), 0u) << raw;
        EXPECT_LT(raw.find("\"approvereason\""), raw.find("\"rejectreason\""));

        // The decision itself: order number, "<Approved|Rejected> by SUP01 - <reason>", user.
        const auto call = nlohmann::json::parse(Requests(d.tag).back())["body"];
        EXPECT_EQ(call[0].dump(), text(d.number));
        EXPECT_EQ(call[1], (d.approve ? "Approved by SUP01 - " : "Rejected by SUP01 - ") +
                               text(d.approve ? d.approveReason : d.rejectReason));
        EXPECT_EQ(call[2], "SUP01");

        // The order leaves Need Approval for the done list.
        EXPECT_TRUE(vexa_test::ProcessEventsUntil(
            [&] { return !Listed(waiting, d.number) && Listed(Done(), d.number); }, 20000));
        EXPECT_TRUE(HasRecord(d.number, QString(d.status).toStdWString()));
    }
}

// One account's book at one moment, its price held still by the simulator: every window shows
// the same figures of it, worked by hand. A12345 makes 525 points in three round trips (bought at
// 25540, 25543 and 25546, sold each at 25718) and holds 9 lots bought at 25615, the market at
// 25618: its net price is the break-even (bought value 307,164 less sold value 77,154, over 9 =
// 25,556.67), its P/L the day's 525 + 9 x 3 = 552 points, 27,600 HKD at HSI's 50 a point. With
// cheques 20,000, transfers 5,000 and cash 1,000,000 its HKD equity is 1,052,600, under its
// margin of 9 x 132,500 = 1,192,500: a margin call, 139,900 short. The ladder's Equity is the
// BASE_HKD line, which adds the USD 10,000 at 7.78: 1,130,400.
TEST_F(OrderBookEndToEnd, OneAccountsFiguresAreTheSameInEveryWindow) {
    OtherProgram demo;
    ASSERT_TRUE(demo.Start(QStringLiteral("DEMO01")));
    const fs::path office =
        dir_ / "data" / "VEXA" / "Dorvane Securities" / "VEXA" / "application_settings";
    fs::create_directories(office);
    std::ofstream(office / "Network.ini") << "[NetworkConfig]\nNetworkUAT=I\n";
    ASSERT_NO_FATAL_FAILURE(StartProgram(L"SUP01"));

    const auto last = [&] {
        qmx::ZqSharedPtrT<api::IMarketDataPriceDetail> price;
        if (agent_->getPriceDetail(L"HSIZ6", std::addressof(price)) != 0 || !price) return 0.0;
        const auto value = price->getLastPrice();
        return value.HasValue() ? value.value : 0.0;
    };
    // The simulator's book takes the price at once; the feed publishes it from its next turn.
    const auto hold = [&](int price) {
        Run("push '" + dir_.string() + "' hold HSIZ6 " + std::to_string(price));
        return vexa_test::ProcessEventsUntil([&] { return last() == price; }, 20000);
    };
    const struct {
        int side, price, lots;
    } fills[] = {{1, 25540, 1}, {0, 25718, 1}, {1, 25543, 1}, {0, 25718, 1},
                 {1, 25546, 1}, {0, 25718, 1}, {1, 25615, 9}};
    for (const auto& fill : fills) {
        ASSERT_TRUE(hold(fill.price)) << "last " << last() << ", held " << fill.price;
        ASSERT_FALSE(demo.Place(L"A12345", fill.side, fill.price, fill.lots).empty());
    }
    ASSERT_TRUE(hold(25618));
    // An order over the approval limit, resting far below the market once approved.
    const std::wstring waiting = demo.Place(L"A12345", 1, 10011, 150);
    ASSERT_FALSE(waiting.empty());

    struct Figure {
        const char* what;
        std::function<std::wstring()> shown;
        std::wstring expected;
    };
    std::vector<Figure> figures;

    // "Data,P/L": the HKD line, and the position's row.
    auto* data = Child<MarketDataPage>(*app_.mainView());
    ASSERT_NE(data, nullptr);
    QTest::keyClicks(data->AccountCombo().lineEdit(), "A12345");
    data->findChild<QAbstractButton*>(window_kit::IdName(MarketDataPage::kDisplayAccount))->click();
    CListCtrlEx& grid = *data->EquityGrid().CellList();
    CListCtrlEx& positions = data->PositionList();
    const auto cell = [](CListCtrlEx& list, int row, int col) {
        return [&list, row, col] { return list.GetItemText(row, col); };
    };
    const wchar_t* const gridRows[] = {L"20,000", L"5,000",     L"1,025,000",
                                       L"27,600", L"1,052,600", L"-139,900",
                                       L"HKD",    L"1,052,600", L"1,192,500"};
    for (int row = 0; row < 9; ++row)
        figures.push_back({"Data,P/L grid", cell(grid, row, 0), gridRows[row]});
    const wchar_t* const positionRow[] = {L"HSIZ6",    L"12",       L"3",        L"9",
                                          L"25597.00", L"25718.00", L"25556.67", L"552.00"};
    for (int col = 0; col < 8; ++col)
        figures.push_back({"Data,P/L positions", cell(positions, 0, col), positionRow[col]});

    // The quick-trade ladder: Net and the BASE_HKD line's equity.
    app_.controller().popups().showQuickTradeFrm();
    auto* quick = dynamic_cast<QuickTradeFrm*>(app_.controller().popups().quickTrade().get());
    ASSERT_NE(quick, nullptr);
    quick->Edit(kQuickContractEdit)->setText(QStringLiteral("HSIZ6"));
    quick->OnContractEntered();
    quick->Parts().account->setEditText(QStringLiteral("A12345"));
    quick->OnAccountSelected();
    figures.push_back({"ladder Net",
                       [quick] { return quick->Label(kQuickNetValue)->text().toStdWString(); },
                       L"9"});
    figures.push_back({"ladder Equity",
                       [quick] { return quick->Label(kQuickEquityValue)->text().toStdWString(); },
                       L"1,130,400.0000"});

    // The approval window of the waiting order: the gateway's HKD line and the positions.
    CListCtrlEx& needApproval = local_->Page(2)->view().list();
    ASSERT_TRUE(
        vexa_test::ProcessEventsUntil([&] { return Listed(needApproval, waiting); }, 20000));
    local_->tabs()->setCurrentIndex(2);
    const int row = RowWith(needApproval, waiting);
    QTest::mouseDClick(needApproval.viewport(), Qt::LeftButton, {},
                       needApproval.visualRect(needApproval.model()->index(row, 1)).center());
    auto* approval = TopLevel<LocalOrderApprovalWizardFrm>();
    ASSERT_NE(approval, nullptr);
    const std::pair<int, const wchar_t*> approvalValues[] = {
        {approval::kCheque, L"20,000"},         {approval::kCashTransfer, L"5,000"},
        {approval::kBalance, L"1,025,000"},     {approval::kFloatingPL, L"27,600"},
        {approval::kEquity, L"1,052,600"},      {approval::kAllowance, L"-139,900"},
        {approval::kMarginLimit, L"1,052,600"}, {approval::kMargin, L"1,192,500"},
    };
    for (const auto& [id, expected] : approvalValues)
        figures.push_back(
            {"approval window",
             [approval, id = id] { return approval->Value(id)->text().toStdWString(); }, expected});
    for (int col : {3, 6, 7})
        figures.push_back(
            {"approval positions", cell(approval->PositionList(), 0, col), positionRow[col]});

    // The margin-call list: the same line, the account short of its margin.
    app_.controller().popups().showMarginCallListFrm();
    auto* calls = TopLevel<MarginCallListFrm>();
    ASSERT_NE(calls, nullptr);
    CListCtrlEx& callList = *calls->List();
    ASSERT_TRUE(
        vexa_test::ProcessEventsUntil([&] { return RowWith(callList, L"A12345") >= 0; }, 20000));
    const int call = RowWith(callList, L"A12345");
    const std::pair<int, const wchar_t*> callValues[] = {
        {2, L"HKD"},        {3, L"1025000.00"}, {4, L"27600.00"},
        {5, L"1052600.00"}, {7, L"1192500.00"}, {9, L"-139900.00"},
    };
    for (const auto& [col, expected] : callValues)
        figures.push_back({"margin-call list", cell(callList, call, col), expected});

    const auto mismatches = [&] {
        std::string text;
        for (const Figure& f : figures)
            if (f.shown() != f.expected)
                text += std::string(f.what) + ": " +
                        QString::fromStdWString(f.shown()).toStdString() + ", wanted " +
                        QString::fromStdWString(f.expected).toStdString() + "\n";
        return text;
    };
    EXPECT_TRUE(vexa_test::ProcessEventsUntil([&] { return mismatches().empty(); }, 20000))
        << mismatches();
    approval->hide();
}

// The stop-limit page: a stop order added from its fields lists; Cancel withdraws it at the
// gateway (the page has no status column: the row stays). Another is changed in the amend
// dialog, and its replacement turned into an order there.
TEST_F(OrderBookEndToEnd, StopLimitOrderAddedListedAndWithdrawn) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    StopLimitPage* page = nullptr;
    app_.mainView()->OnEventMessage(WM_VEXA_MAIN_SELECT_CONTRACT,
                                    reinterpret_cast<WParam>(L"HSIZ6"), 0);
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] {
        page = Child<StopLimitPage>(*app_.mainView());
        return page != nullptr;
    }));
    const int before = page->list().GetItemCount();
    page->Edit(1740)->setText(QStringLiteral("HSIZ6"));
    page->Edit(1741)->setText(QStringLiteral("40000"));  // far above: it waits
    page->Combo(1140)->setEditText(QStringLiteral("A12345"));
    page->Edit(1194)->setText(QStringLiteral("1"));
    page->Edit(1195)->setText(QStringLiteral("2"));
    page->Combo(1742)->setCurrentIndex(0);
    page->Button(1686)->click();
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return page->list().GetItemCount() == before + 1; }, 20000))
        << "rows " << page->list().GetItemCount() << ", told "
        << (presenter_.shown.empty()
                ? std::string()
                : QString::fromStdWString(presenter_.shown.back()).toStdString())
        << "\n"
        << Tail();
    EXPECT_EQ(RowWith(page->list(), L"A12345"), before);

    // Cancel with the row chosen withdraws it at the gateway; the list follows.
    const QRect cell = page->list().visualRect(page->list().model()->index(before, 1));
    QTest::mouseClick(page->list().viewport(), Qt::LeftButton, {}, cell.center());
    const std::size_t withdrawals = Requests(107).size();
    page->Button(1687)->click();
    EXPECT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return Requests(107).size() == withdrawals + 1; }, 20000))
        << Tail();
    EXPECT_NE(Requests(107).back().find("\"A12345\""), std::string::npos) << Requests(107).back();

    // Another stop order, changed in the amend dialog: the gateway withdraws it and monitors
    // its replacement at the new trigger price, with the new order price and quantity.
    const auto choose = [&](const wchar_t* text) {
        const int row = RowWith(page->list(), text);
        if (row < 0) return false;
        const QRect at = page->list().visualRect(page->list().model()->index(row, 1));
        QTest::mouseClick(page->list().viewport(), Qt::LeftButton, {}, at.center());
        return page->list().GetSelectedRow() == row;
    };
    page->Edit(1741)->setText(QStringLiteral("40300"));
    page->Button(1686)->click();
    ASSERT_TRUE(
        vexa_test::ProcessEventsUntil([&] { return RowWith(page->list(), L"40300") >= 0; }, 20000))
        << Tail();
    ASSERT_TRUE(choose(L"40300"));
    page->Button(1688)->click();
    StopLimitAmendFrm* amend = page->amendDialog();
    ASSERT_NE(amend, nullptr);
    ASSERT_TRUE(amend->isVisible());
    EXPECT_EQ(amend->Edit(1741)->text(), QStringLiteral("40300"));
    EXPECT_EQ(amend->Edit(1743)->text(), QStringLiteral("40302"));  // a buy stop: trigger + 2
    amend->Edit(1741)->setText(QStringLiteral("40400"));
    amend->Edit(1743)->setText(QStringLiteral("40405"));
    amend->Edit(1194)->setText(QStringLiteral("2"));
    const std::size_t monitors = Requests(105).size(), withdrawn = Requests(107).size();
    amend->Button(1758)->click();
    EXPECT_FALSE(amend->isVisible());
    ASSERT_TRUE(
        vexa_test::ProcessEventsUntil([&] { return RowWith(page->list(), L"40400") >= 0; }, 20000))
        << Tail();
    ASSERT_TRUE(SimRecorded(dir_, 107, withdrawn + 1));
    ASSERT_TRUE(SimRecorded(dir_, 105, monitors + 1));
    // The withdrawn one is gone from the gateway's stop orders: it is not listed beside its
    // replacement.
    EXPECT_LT(RowWith(page->list(), L"40300"), 0);
    // Monitor: number, account, trigger contract, trigger price, ">", "L", contract, order
    // price, quantity, side (a buy), user.
    const auto monitored = nlohmann::json::parse(Requests(105).back())["body"];
    EXPECT_EQ(monitored[1], "A12345");
    EXPECT_EQ(monitored[2], "HSIZ6");
    EXPECT_EQ(monitored[3], 40400);
    EXPECT_EQ(monitored[4], ">");
    EXPECT_EQ(monitored[7], 40405);
    EXPECT_EQ(monitored[8], 2);
    EXPECT_EQ(monitored[9], 1);

    // The replacement turned into an order from the dialog's "Order": the stop order is
    // withdrawn and the order placed at its order price; it reaches the order panel.
    ASSERT_TRUE(choose(L"40400"));
    page->Button(1688)->click();
    ASSERT_TRUE(amend->isVisible());
    EXPECT_EQ(amend->Edit(1743)->text(), QStringLiteral("40405"));
    const std::size_t places = Requests(284).size();
    {
        ConfirmingRunner confirm;
        amend->Button(1757)->click();
    }
    EXPECT_FALSE(amend->isVisible());
    ASSERT_TRUE(vexa_test::ProcessEventsUntil(
        [&] { return Requests(284).size() > places && Requests(107).size() > withdrawn + 1; },
        20000))
        << Tail();
    const auto placed = nlohmann::json::parse(Requests(284).back())["body"];
    EXPECT_EQ(placed[0], "A12345");
    EXPECT_EQ(placed[1], "HSIZ6");
    EXPECT_EQ(placed[5], 1);
    EXPECT_EQ(placed[6], 40405);
    EXPECT_EQ(placed[7], 2);
    std::wstring order;
    EXPECT_TRUE(vexa_test::ProcessEventsUntil(
        [&] {
            order = NumberOf(L"A12345", 40405, 2);
            return !order.empty() && (Listed(Working(), order) || Listed(Done(), order));
        },
        20000));
}

// A stop order the gateway refuses (its price is negative) is told in the program's own box,
// opened after the answer's event. While the box stays open, answered by the user from inside
// its own loop, the main window's prices keep moving and another order's reply reaches the
// order panel.
TEST_F(OrderBookEndToEnd, PricesAndRepliesKeepComingWhileABoxAboutARefusedStopIsOpen) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    CVEXAView& view = *app_.mainView();
    view.OnEventMessage(WM_VEXA_MAIN_SELECT_CONTRACT, reinterpret_cast<WParam>(L"HSIZ6"), 0);
    StopLimitPage* page = nullptr;
    ASSERT_TRUE(vexa_test::ProcessEventsUntil([&] {
        page = Child<StopLimitPage>(view);
        return page != nullptr;
    }));
    CListCtrlEx& depth = *view.depthList();
    const auto prices = [&depth] {
        std::wstring row;
        for (int col = 0; col < 10; ++col) row += depth.GetItemText(0, col) + L" ";
        return row;
    };
    ASSERT_TRUE(
        vexa_test::ProcessEventsUntil([&] { return !depth.GetItemText(0, 4).empty(); }, 20000));

    page->Edit(1740)->setText(QStringLiteral("HSIZ6"));
    page->Edit(1741)->setText(QStringLiteral("-5"));
    page->Combo(1140)->setEditText(QStringLiteral("A12345"));
    page->Edit(1194)->setText(QStringLiteral("1"));
    page->Edit(1195)->setText(QStringLiteral("2"));
    page->Combo(1742)->setCurrentIndex(0);
    const std::size_t stops = Requests(241).size();
    // "Are you sure?" answered Yes by the fixture's presenter.
    QTest::mouseClick(page->Button(1686), Qt::LeftButton);
    // The gateway's refusal is told in a real box from here on.
    SystemBoxPresenter boxes;
    SetUserMessagePresenter(&boxes);

    QString told;
    int priceChanges = 0;
    bool replyListed = false, answered = false;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || !told.isEmpty()) return;
        auto* text = box->findChild<QLabel*>(QString::number(SystemInfoFrm::kText));
        told = text != nullptr ? text->text() : QStringLiteral("?");
        // Inside the box's loop: the feed's prices reach the main window ...
        for (std::wstring last = prices(); priceChanges < 3; ++priceChanges) {
            if (!vexa_test::ProcessEventsUntil([&] { return prices() != last; }, 20000)) break;
            last = prices();
        }
        // ... and an order's reply its panel.
        const std::wstring resting = Place(L"A12345", 1, 1, 1);
        replyListed = !resting.empty() && vexa_test::ProcessEventsUntil(
                                              [&] { return Listed(Working(), resting); }, 20000);
        EXPECT_TRUE(box->isVisible());
        auto* ok = box->findChild<QAbstractButton*>(QString::number(SystemInfoFrm::kOkButton));
        if (ok != nullptr) QTest::mouseClick(ok, Qt::LeftButton);
        answered = QApplication::activeModalWidget() != box;
    });
    user.start();
    const bool boxSeen = vexa_test::ProcessEventsUntil([&] { return answered; }, 90000);
    user.stop();
    SetUserMessagePresenter(&presenter_);
    ASSERT_TRUE(boxSeen) << "no box about the refused stop was answered; told: "
                         << told.toStdString() << "\n"
                         << presenter_.Said();
    EXPECT_TRUE(SimRecorded(dir_, 241, stops + 1));
    EXPECT_EQ(told.toStdWString(), LoadLocalizedString(stoplimit::kTextFailedPlace));
    EXPECT_EQ(priceChanges, 3) << "the prices stood still behind the box";
    EXPECT_TRUE(replyListed) << "the order's reply did not reach the panel behind the box";
}

}  // namespace
}  // namespace dorvane::vexa::frontend

int main(int argc, char** argv) {
    if (const char* user = std::getenv(dorvane::vexa::frontend::kOtherLoginVariable))
        return dorvane::vexa::frontend::RunOtherLogin(user);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
