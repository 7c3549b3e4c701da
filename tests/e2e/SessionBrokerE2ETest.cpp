// The session manager over the real client library against the gateway simulator with its order
// book, and the order replies through the broker: per-user login answers and the second factor,
// the whole data load, local and foreign orders, cancels, a stop order and its withdrawal, a
// refused order, each reply arriving through mosquitto and the messaging client into the order
// lists; then recovery, positions and a forced logout.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "api/reference/messaging/MarketDataStore.h"
#include "api/reference/messaging/SubsProcessor.h"
#include "client/foundation/ZqPath.h"
#include "qmx/QMXClientAPI.h"
#include "tests/api/diagnostics/LogCapture.h"
#include "tests/api/session/SessionTestSupport.h"
#include "tests/foundation/TempDir.h"
#include "tests/qmx/TestBroker.h"
#include "tools/gatewaysim/BrokerPublisher.h"
#include "tools/gatewaysim/GatewaySim.h"
#include "tools/gatewaysim/OrderEngine.h"

namespace {

namespace api = dorvane::vexa::api;
namespace frontend = dorvane::vexa::frontend;
using namespace std::chrono_literals;
using api::test::Narrow;

// The accounts of this program: the broker lets its user read their reply topics only.
constexpr const wchar_t* kLocalAccount = L"S19001";
constexpr const wchar_t* kForeignAccount = L"SF19001";
constexpr const char* kUser = "sessione2e";
constexpr const char* kPasscode = "246810";
constexpr const char* kMarker = "MARKER";

// Each event as one line, with the order replies as "reply <number>|<status>|<reference>".
class Host final : public api::AgentEvent {
public:
    void onGatewayState(bool online, bool forced) override {
        Add("state " + std::to_string(online) + "|" + std::to_string(forced));
    }
    void onLoadProgress(std::int32_t stage) override { Add("progress " + std::to_string(stage)); }
    void onLoginResult(const qmx::ZqSharedPtrT<frontend::UserLoginResult>& r) override {
        Add("login " + Narrow(r->getCode()) + "|" + Narrow(r->getMessage()) + "|" +
            Narrow(r->getExtra()));
    }
    void onOrderListReady(bool local) override { Add("orders " + std::to_string(local)); }
    void onOrderReply(const qmx::ZqSharedPtrT<api::IOrderDetail>& updated,
                      const qmx::ZqSharedPtrT<api::IOrderDetail>&) override {
        Add("reply " + Narrow(updated->getOrderNumber()) + "|" + Narrow(updated->getStatus()) +
            "|" + Narrow(updated->getReferenceNumber()));
    }
    void onOrderPlaced(const qmx::ZqSharedPtrT<frontend::OrderPlacedResult>& r) override {
        Add("placed " + std::to_string(r->getSuccess().value) + "|" +
            std::to_string(r->getRequestKind().value) + "|" +
            std::to_string(r->getStopOrder().value) + "|" + std::to_string(r->getCode().value));
    }
    void onPositionResult(const qmx::ZqSharedPtrT<frontend::PositionQueryResult>& r) override {
        Add("positions " + Narrow(r->getAccount()) + "|" + std::to_string(r->count()));
    }
    void onStopOrderResult(const qmx::ZqSharedPtrT<frontend::StopOrderQueryResult>& r) override {
        Add("stoporders " + Narrow(r->getQueryText()) + "|" + std::to_string(r->count()));
    }

    // Waits until `line` has come `times` times; false after the time limit.
    bool WaitFor(const std::string& line, std::size_t times = 1, std::chrono::seconds limit = 15s) {
        std::unique_lock lock(m_lock);
        return m_arrived.wait_for(lock, limit, [&] { return m_seen.count(line) >= times; });
    }

private:
    void Add(const std::string& line) {
        {
            std::lock_guard lock(m_lock);
            m_seen.insert(line);
        }
        m_arrived.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::multiset<std::string> m_seen;
};

// The messaging client's two queues: the messaging state, and the order replies handed on to the
// trading data manager's queue as the agent does. A reply text of "MARKER" is only noted: the
// test publishes it to learn that the account subscriptions are in place.
class Queues final : public api::INotificationQueue, public api::ITradingDataQueue {
public:
    virtual ~Queues() = default;
    bool pushMessagingState(bool open) override {
        Note([&] { opened = opened || open; });
        return true;
    }
    bool pushPriceUpdate(const qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>&) override {
        return true;
    }
    bool pushAssetsMessage(int type, const std::wstring& text,
                           const std::wstring& topicAccount) override {
        if (text == L"MARKER") {
            Note([&] { markers.insert(type); });
            return true;
        }
        return assets && assets->Push(std::make_shared<api::AssetsSubscriptMessage>(type, text,
                                                                                    topicAccount));
    }
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, limit, done);
    }

    std::shared_ptr<qmx::tbx::QueueThread<api::AssetsManager>> assets;
    bool opened = false;
    std::set<int> markers;

private:
    template <typename F>
    void Note(F&& change) {
        {
            std::lock_guard lock(m_lock);
            change();
        }
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
};

class MessagingLog final : public api::IMessagingLog, public api::IContractLookup {
public:
    explicit MessagingLog(api::ReferenceStore& store) : m_store(store) {}
    virtual ~MessagingLog() = default;
    void plainLine(const std::string&) override {}
    void broadcastLine(const char*, const std::string&, const std::string&) override {}
    void statusLine(const char*, const std::string&, const std::string&, const std::string&,
                    std::int64_t, std::int64_t) override {}
    void messagingLine(int, const char*, const char*, const std::string&,
                       const std::vector<std::pair<std::string, std::string>>&) override {}
    std::shared_ptr<api::entity::ContractInfo> findContract(const std::wstring& code) override {
        std::shared_ptr<api::entity::ContractInfo> record;
        return m_store.findContract(code, &record) == 0 ? record : nullptr;
    }
    std::shared_ptr<api::entity::ContractInfo> getContract(const std::wstring& code) override {
        return findContract(code);
    }

private:
    api::ReferenceStore& m_store;
};

// The demo's reply files without the lines of the Tags in `replaced`, followed by `extra`.
std::vector<std::string> Script(const std::set<int>& replaced,
                                const std::vector<std::string>& extra) {
    std::vector<std::string> lines;
    for (const char* file :
         {VEXA_DATA_DIR "/GatewaySimReplies.txt", VEXA_DATA_DIR "/ReferenceReplies.txt"}) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#' || replaced.count(std::stoi(line)) != 0) continue;
            lines.push_back(line);
        }
    }
    lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

class SessionBrokerE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VEXA_CONFIG_HOME", m_config.Path().c_str(), 1);
        std::filesystem::create_directories(ZqL::ZqGetProgramDir() + "log");
        // The gateway: accepts every password but the refused user's, asks "twofa" for a
        // passcode, names this program's accounts, makes every user a supervisor and leaves
        // GetQMXIP to the broker's address.
        vexa::gatewaysim::GatewaySimOptions options;
        options.protocolPath = ZqL::ZqGetProgramDir() + "VEXAServerProtocol.mdl";
        std::string error;
        for (const std::string& line : Script(
                 {0, 158, 166, 216}, {
                                         "0 acct=S19001 | P",
                                         "0 user=refused | FU",
                                         "274 | F",
                                         "274 user=newbie | T",
                                         "275 user=newbie | K+1",
                                         "281 user=frozen | Suspend",
                                         "281 | Pass",
                                         "281 user=twofa | twofa~:~QR-IMAGE~:~Enter the code",
                                         std::string("282 user=twofa pass=") + kPasscode + " | T",
                                         "158 | S19001AT~:~SESSION E2E~:~AE19",
                                         "166 | T",
                                         "216 | SF19001~:~SESSION E2E~:~AE19~:~CASHT",
                                     })) {
            ASSERT_TRUE(options.script.AddLine(line, &error)) << line << ": " << error;
        }
        ASSERT_TRUE(m_publisher.Start(m_broker.address, "gwsim",
                                      (m_broker.dir / "password.gwsim").string(), &error))
            << error;
        vexa::gatewaysim::OrderEngineOptions book;
        vexa::gatewaysim::ReadReferenceData(options.script, book);
        m_engine = std::make_shared<vexa::gatewaysim::OrderEngine>(
            book, [this](const std::string& topic, const std::string& payload) {
                m_publisher.Publish(topic, payload);
            });
        options.orders = m_engine;
        options.messagingAddress = m_broker.address;
        ASSERT_TRUE(m_gateway.Start(std::move(options), &error)) << error;

        std::ofstream(m_folder.Path() + "/TCPDebugIP.ini")
            << "[IPConfig]\nGataWayIP=127.0.0.1:" << m_gateway.Port() << "\n";
        std::string detail;
        const std::string folder = m_folder.Path() + "/";
        ASSERT_EQ(m_boot.loadBootInfo(u"1.0", std::wstring(folder.begin(), folder.end()), detail),
                  0);
        ASSERT_TRUE(m_notify->Start(0, false));
        m_assetsQueue = std::make_shared<qmx::tbx::QueueThread<api::AssetsManager>>(m_assets.get());
        ASSERT_TRUE(m_assetsQueue->Start(0, false));
        m_queues->assets = m_assetsQueue;
        m_session = std::make_unique<api::SessionManager>(&m_boot, &m_log.logger, &m_store,
                                                          m_notify, m_assets, nullptr, false);
        const std::string library = ZqL::ZqGetProgramDir() + "../libVEXAClient.so";
        ASSERT_EQ(m_session->initialize(std::wstring(library.begin(), library.end())), 0);
        m_queue = std::make_shared<qmx::tbx::QueueThread<api::SessionManager>>(m_session.get());
        ASSERT_TRUE(m_queue->Start(0, false));
    }
    void TearDown() override {
        if (m_messaging) m_messaging->close();
        m_messaging.reset();
        if (m_queue) m_queue->Stop(true);
        if (m_session) m_session->abortConnection();
        if (m_session) m_session->stopStateQueue();
        m_session.reset();
        if (m_assetsQueue) m_assetsQueue->Stop(true);
        m_notify->Stop(false);
        m_gateway.Stop();
        m_publisher.Stop();
        ::unsetenv("VEXA_CONFIG_HOME");
    }

    void Post(std::shared_ptr<api::SessionMessage> message) { m_queue->Push(message); }
    void Login(const wchar_t* user, const wchar_t* secret, bool passcode) {
        Post(std::make_shared<api::SessionMessage>(
            std::make_shared<api::SessionMessage::UserLoginRequest>(user, secret, L"HK", L"",
                                                                    passcode)));
    }
    qmx::ZqSharedPtrT<api::IContract> Contract(const wchar_t* code) {
        qmx::ZqSharedPtrT<api::IContract> contract;
        m_store.getContract(code, std::addressof(contract));
        return contract;
    }
    // An order action of the GUI on `contract` (from the store, or made up when unknown).
    void Act(std::int32_t action, std::int32_t kind, qmx::ZqSharedPtrT<api::IContract> contract,
             double price, const wchar_t* number = L"", std::uint32_t quantity = 1) {
        ASSERT_TRUE(contract);
        auto order = dorvane::vexa::frontend::SingleOrderImpl::Create(contract);
        const bool local = contract->getIsLocal().value;
        order->setAction(action);
        order->setAccount(local ? kLocalAccount : kForeignAccount);
        order->setSide(1);
        order->setPrice(price);
        order->setStopPrice(25600);
        order->setQuantity(quantity);
        order->setOrderNumber(number);
        order->setTriggerContract(L"HSIZ6");
        Post(std::make_shared<api::SessionMessage>(
            std::make_shared<api::SessionMessage::UserPlaceOrderRequest>(order, kind)));
    }
    bool InList(std::int32_t kind, const wchar_t* number) {
        return m_assets->listSnapshot(kind).count(number) != 0;
    }
    // Publishes marker replies on both account topics until the messaging client has both.
    bool AccountTopicsReady() {
        vexa::testing::RawMqtt gateway(m_broker, "gwsim", m_broker.Password("gwsim"));
        if (gateway.Connack() != 0) return false;
        for (int round = 0; round < 50; ++round) {
            for (bool local : {true, false}) {
                const std::string topic =
                    vexa::gatewaysim::OrderEngine::ReplyTopic(local, local ? "S19001" : "SF19001");
                gateway.Publish(topic, vexa::gatewaysim::OrderEngine::ReplyPayload(kMarker));
            }
            if (m_queues->WaitFor([&] { return m_queues->markers.size() == 2; }, 200ms)) {
                return true;
            }
        }
        return false;
    }

    vexa::testing::BrokerInfo m_broker = vexa::testing::SharedBroker();
    ZqL::IO::test::TempDir m_folder;
    ZqL::IO::test::TempDir m_config;
    vexa::gatewaysim::BrokerPublisher m_publisher;
    std::shared_ptr<vexa::gatewaysim::OrderEngine> m_engine;
    vexa::gatewaysim::GatewaySim m_gateway;
    api::test::LogCapture m_log;
    Host m_host;
    api::NotifyProcessor m_processor{&m_host};
    std::shared_ptr<api::NotifyQueue> m_notify = std::make_shared<api::NotifyQueue>(&m_processor);
    api::ReferenceStore m_store;
    std::shared_ptr<api::AssetsManager> m_assets =
        std::make_shared<api::AssetsManager>(&m_log.logger, m_store, m_notify);
    std::shared_ptr<qmx::tbx::QueueThread<api::AssetsManager>> m_assetsQueue;
    std::shared_ptr<Queues> m_queues = std::make_shared<Queues>();
    MessagingLog m_messagingLog{m_store};
    api::MarketDataStore m_prices{&m_messagingLog};
    std::unique_ptr<api::SubsProcessor> m_messaging;
    api::BootInfo m_boot{api::BootSettings{}};
    std::unique_ptr<api::SessionManager> m_session;
    std::shared_ptr<qmx::tbx::QueueThread<api::SessionManager>> m_queue;
};

TEST_F(SessionBrokerE2ETest, LoginDataLoadOrdersThroughTheBrokerRecoveryAndForcedLogout) {
    using Lists = api::AssetsManager;
    Post(std::make_shared<api::SessionMessage>(
        std::make_shared<api::SessionMessage::ConnectionRequest>(0)));
    ASSERT_TRUE(m_host.WaitFor("state 1|0"));
    ASSERT_TRUE(m_host.WaitFor("progress 0"));

    // Per-user answers: a refused password, a first login, a suspended account, then the second
    // factor with a wrong and the right passcode.
    Login(L"refused", L"pw", false);
    ASSERT_TRUE(m_host.WaitFor("login FU|Login Failed|"));
    Login(L"newbie", L"pw", false);
    ASSERT_TRUE(
        m_host.WaitFor("login "
                       "OPENIE|https://trade.dorvane-securities.example/NIMBO2/SMS/"
                       "VEXA_SMS_verify_EN.asp?iFunc=SMS&iKey=K%2B1|"));
    Login(L"frozen", L"pw", false);
    ASSERT_TRUE(m_host.WaitFor("login Suspend|Your account has been frozen|"));
    Login(L"twofa", L"pw", false);
    ASSERT_TRUE(m_host.WaitFor("login 2FA|QR-IMAGE|Enter the code"));
    Login(L"twofa", L"135790", true);
    ASSERT_TRUE(m_host.WaitFor("login 2FA|Security code error|"));
    Login(L"twofa", L"246810", true);
    ASSERT_TRUE(m_host.WaitFor("login P|Login Success|"));
    ASSERT_TRUE(m_host.WaitFor("progress 3"));  // the data load ran to its end
    // The messaging address is the broker the simulator was started with.
    ASSERT_EQ(m_boot.messagingServer(), m_broker.address);
    ASSERT_TRUE(Contract(L"HSIZ6"));

    m_messaging = std::make_unique<api::SubsProcessor>(
        &m_messagingLog, &m_prices, m_queues, m_queues, &m_messagingLog,
        api::MessagingEnvironment{
            &QMXDllCreateClient, [this] { return m_broker.Password(kUser); }, {}});
    ASSERT_EQ(m_messaging->initialize(m_boot.messagingServer(), std::string(kUser) + "~session",
                                      "\\RealTime\\FUTADVNET\\", false, 20),
              0);
    ASSERT_TRUE(m_queues->WaitFor([&] { return m_queues->opened; }, 10s));
    ASSERT_EQ(m_messaging->subscribeAccount(kLocalAccount, true), 0);
    ASSERT_EQ(m_messaging->subscribeAccount(kForeignAccount, false), 0);
    ASSERT_TRUE(AccountTopicsReady());

    m_engine->OnPrice("HSIZ6", 25630);  // the feed's price
    // A local order below the price rests; its reply comes through the broker into the list.
    Act(1, 1, Contract(L"HSIZ6"), 25000);
    ASSERT_TRUE(m_host.WaitFor("placed 1|1|0|1001"));
    ASSERT_TRUE(m_host.WaitFor("reply 1001|OS|1001"));
    EXPECT_TRUE(InList(Lists::kLocalWorking, L"1001"));
    // Cancelled: withdrawn, into the finished list.
    Act(3, 2, Contract(L"HSIZ6"), 25000, L"1001");
    ASSERT_TRUE(m_host.WaitFor("placed 1|2|0|1"));
    ASSERT_TRUE(m_host.WaitFor("reply 1001|WD|1001"));
    EXPECT_TRUE(InList(Lists::kLocalDone, L"1001"));
    EXPECT_FALSE(InList(Lists::kLocalWorking, L"1001"));
    // A buy above the price fills: the order, then its trade.
    Act(1, 3, Contract(L"HSIZ6"), 25700);
    ASSERT_TRUE(m_host.WaitFor("placed 1|3|0|1002"));
    ASSERT_TRUE(m_host.WaitFor("reply 1003|DN|1002"));
    EXPECT_TRUE(InList(Lists::kLocalDone, L"1003"));
    EXPECT_FALSE(InList(Lists::kLocalWorking, L"1002"));

    // A stop order (trigger HSIZ6 at or below 25600: not yet) and its withdrawal.
    Act(2, 4, Contract(L"HSIZ6"), 25650);
    ASSERT_TRUE(m_host.WaitFor("placed 1|4|1|1004"));
    ASSERT_TRUE(m_host.WaitFor("reply 1004|SO|1004"));
    Post(std::make_shared<api::SessionMessage>(
        std::make_shared<api::SessionMessage::StopOrderQueryRequest>(true, false, kLocalAccount,
                                                                     8)));
    ASSERT_TRUE(m_host.WaitFor("stoporders S19001|1"));
    Act(4, 5, Contract(L"HSIZ6"), 25650, L"1004");
    ASSERT_TRUE(m_host.WaitFor("placed 1|5|1|0"));
    ASSERT_TRUE(m_host.WaitFor("reply 1004|SW|1004"));

    // A foreign order: accepted with 1, its number in the reply on the foreign account's topic.
    Act(1, 6, Contract(L"ESH27"), 6000.25);
    ASSERT_TRUE(m_host.WaitFor("placed 1|6|0|1"));
    ASSERT_TRUE(m_host.WaitFor("reply 1005|OS|1005"));
    EXPECT_TRUE(InList(Lists::kForeignOutstanding, L"1005"));
    Act(3, 7, Contract(L"ESH27"), 6000.25, L"1005");
    ASSERT_TRUE(m_host.WaitFor("placed 1|7|0|1"));
    ASSERT_TRUE(m_host.WaitFor("reply 1005|WD|1005"));
    EXPECT_TRUE(InList(Lists::kForeignDone, L"1005"));

    // Refused: a contract the reference data does not have, and no quantity.
    Act(1, 8, api::test::MakeContract(L"HSIX9", 'F', true), 25000);
    ASSERT_TRUE(m_host.WaitFor("placed 0|8|0|0"));
    Act(1, 9, Contract(L"HSIZ6"), 25000, L"", 0);
    ASSERT_TRUE(m_host.WaitFor("placed 0|9|0|0"));

    // Above 100 lots an order awaits approval (in the supervisor's list: the gateway makes the
    // user one); the approval makes it working.
    Act(1, 10, Contract(L"HSIZ6"), 25000, L"", 150);
    ASSERT_TRUE(m_host.WaitFor("placed 1|10|0|1006"));
    ASSERT_TRUE(m_host.WaitFor("reply 1006|PA|1006"));
    const auto pending = m_assets->listSnapshot(Lists::kLocalApproval);
    ASSERT_EQ(pending.count(L"1006"), 1u);
    Post(std::make_shared<api::SessionMessage>(
        api::SessionMessage::kApproveOrder,
        std::make_shared<api::SessionMessage::ApproveOrderRequest>(
            L"1.0", L"ok", L"", frontend::OrderDetailImpl::Create(pending.at(L"1006"), {}), L"0")));
    ASSERT_TRUE(m_host.WaitFor("reply 1006|OS|1006"));
    EXPECT_TRUE(InList(Lists::kLocalWorking, L"1006"));
    EXPECT_FALSE(InList(Lists::kLocalApproval, L"1006"));

    // Recovery answers from the orders seen; the position of the fill is there.
    // (The data load found no orders yet: it announced no lists.)
    Post(std::make_shared<api::SessionMessage>(api::SessionMessage::kRecoverOrders, 1));
    ASSERT_TRUE(m_host.WaitFor("orders 1"));
    ASSERT_TRUE(m_host.WaitFor("orders 0"));
    EXPECT_TRUE(InList(Lists::kLocalDone, L"1003"));
    EXPECT_TRUE(InList(Lists::kForeignDone, L"1005"));
    Post(std::make_shared<api::SessionMessage>(
        std::make_shared<api::SessionMessage::AssetsQueryRequest>(kLocalAccount, true, false, true,
                                                                  false, 7)));
    ASSERT_TRUE(m_host.WaitFor("positions S19001|1"));
    Post(std::make_shared<api::SessionMessage>(
        std::make_shared<api::SessionMessage::StopOrderQueryRequest>(true, false, kLocalAccount,
                                                                     8)));
    // The withdrawn stop order has left the gateway's answer.
    ASSERT_TRUE(m_host.WaitFor("stoporders S19001|0"));

    // A reply in the "|" form on the account topic, numbered "abc": dropped with a log line,
    // never listed. The order placed after it shows that its turn has passed.
    {
        vexa::testing::RawMqtt gateway(m_broker, "gwsim", m_broker.Password("gwsim"));
        ASSERT_EQ(gateway.Connack(), 0);
        ASSERT_TRUE(gateway.Publish(
            vexa::gatewaysim::OrderEngine::ReplyTopic(true, "S19001"),
            vexa::gatewaysim::OrderEngine::ReplyPayload(
                "abc|S19001|HSIZ6|09:15:00|1|25000|1|0|09:15:01|OS|AE19|abc|25000||TRADER||1|"
                "ok|0")));
    }
    Act(1, 11, Contract(L"HSIZ6"), 25000);
    ASSERT_TRUE(m_host.WaitFor("placed 1|11|0|1007"));
    ASSERT_TRUE(m_host.WaitFor("reply 1007|OS|1007"));
    EXPECT_TRUE(InList(Lists::kLocalWorking, L"1007"));
    for (const std::int32_t kind :
         {Lists::kLocalApproval, Lists::kLocalWorking, Lists::kLocalDone, Lists::kLocalPending})
        EXPECT_FALSE(InList(kind, L"abc")) << kind;
    bool logged = false;
    for (const std::string& line : m_log.Lines())
        logged = logged || (line.find("order reply dropped") != std::string::npos &&
                            line.find("order:abc") != std::string::npos);
    EXPECT_TRUE(logged);

    // The gateway forces the user out (Tag 5).
    EXPECT_EQ(m_gateway.Push(5, ""), 1);
    ASSERT_TRUE(m_host.WaitFor("state 0|1"));
}

}  // namespace
