// vexa-gatewaysim as its own process with its order book, price feed and broker: the order
// replies of an order it accepts reach the broker, and the order fills against the feed's price.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/session/PServerSideWorkThread.h"
#include "client/session/ResponseStore.h"
#include "qmx/QMXClientAPI.h"
#include "tests/qmx/TestBroker.h"
#include "tests/session/GatewayProcess.h"
#include "tests/session/SessionTestSupport.h"

namespace {

using namespace vexa::testing;
using namespace std::chrono_literals;

// A folder with the simulator's reply script (its reference data names the contracts).
std::filesystem::path ScriptFolder(const std::string& name) {
    const auto folder =
        std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream script(folder / "replies.txt");
    for (const char* file :
         {VEXA_DATA_DIR "/GatewaySimReplies.txt", VEXA_DATA_DIR "/ReferenceReplies.txt"}) {
        script << std::ifstream(file).rdbuf();
    }
    return folder;
}

// The simulator as its own process with its order book, publishing its order replies through
// a broker of the test's own: a watcher takes every reply on A12345's topic, and the client
// library's gateway link places orders.
// Fields of a local order reply ("|" text): 0 its number, 7 traded, 9 its status, 11 the order
// it refers to.
std::vector<std::string> Fields(const std::string& reply) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t bar; (bar = reply.find('|', start)) != std::string::npos; start = bar + 1)
        fields.push_back(reply.substr(start, bar - start));
    fields.push_back(reply.substr(start));
    return fields;
}

class SimulatorProgram {
public:
    explicit SimulatorProgram(const std::string& name)
        : m_own(name + "-broker"), m_broker(m_own.info()), m_folder(ScriptFolder(name)) {}
    ~SimulatorProgram() {
        m_work.Close();
        std::filesystem::remove_all(m_folder);
    }

    const BrokerInfo& broker() const { return m_broker; }
    const std::filesystem::path& folder() const { return m_folder; }
    session_test::GatewayProcess& process() { return m_process; }
    vexa::client::ResponseStore& store() { return m_store; }
    vexa::client::PServerSideWorkThread& work() { return m_work; }

    // The watcher, then the simulator with --orders, the broker and `options`, then the link.
    void Start(const std::vector<std::string>& options) {
        m_watcher = std::make_unique<RawMqtt>(
            m_broker, "gwsim", m_broker.Password("gwsim"),
            [this](const std::string& topic, const std::string& payload) {
                const auto json = nlohmann::json::parse(payload);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_replies.emplace_back(topic, json["items"][0]["fields"][0][1]);
                m_changed.notify_all();
            });
        ASSERT_EQ(m_watcher->Connack(), 0);
        ASSERT_EQ(m_watcher->Subscribe("\\RealTime\\FUTADVNET\\A12345", 1), 1);
        std::vector<std::string> args = {"--orders",
                                         "--broker",
                                         m_broker.address,
                                         "--broker-user",
                                         "gwsim",
                                         "--broker-password-file",
                                         (m_broker.dir / "password.gwsim").string()};
        args.insert(args.end(), options.begin(), options.end());
        ASSERT_TRUE(m_process.Start(VEXA_GATEWAYSIM, VEXA_DATA_DIR "/VEXAServerProtocol.mdl",
                                    (m_folder / "replies.txt").string(), args));
        ASSERT_TRUE(m_store.LoadProtocolFrom(VEXA_DATA_DIR "/VEXAServerProtocol.mdl"));
        const std::string address = "127.0.0.1:" + std::to_string(m_process.Port());
        ASSERT_TRUE(m_work.Open(false, address.c_str()));
        ASSERT_TRUE(m_session.WaitFor("notice:1"));
    }

    // A BUY of HSIZ6 for A12345 with its unique key; the gateway's answer (its number).
    std::string Buy(double price, int lots, const std::string& key) {
        vexa::client::ResponseStore::Call call(m_store, "InputOrder_MultiCurr_AHFT_NEW");
        m_work.InputOrder_MultiCurr_AHFT_NEW("A12345", "HSIZ6", 12, 2026, "HKFE_F", 1, price, lots,
                                             "AE01", 1, "demo", 1, "pw", 2, key.c_str(), "", 0,
                                             "F");
        return call.Wait();
    }

    // Up to 10 s for `count` replies; the (topic, "|" text) of each so far.
    // Up to 10 s for a reply whose fields `match`; its text, or "" with the replies seen.
    std::string AwaitReply(const std::function<bool(const std::vector<std::string>&)>& match) {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::string found;
        const bool seen = m_changed.wait_for(lock, 10s, [&] {
            for (const auto& reply : m_replies)
                if (match(Fields(reply.second))) {
                    found = reply.second;
                    return true;
                }
            return false;
        });
        if (!seen) {
            std::string all;
            for (const auto& reply : m_replies) all += reply.second + "\n";
            ADD_FAILURE() << "no such reply among:\n" << all;
        }
        return found;
    }

    std::vector<std::pair<std::string, std::string>> AwaitReplies(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        EXPECT_TRUE(m_changed.wait_for(lock, 10s, [&] { return m_replies.size() >= count; }))
            << m_replies.size() << " of " << count << " replies";
        return m_replies;
    }

private:
    // A broker of its own: the simulators of tests run at once all number their first order
    // 1001 and publish on A12345's topic, so one shared broker mixes their replies.
    OwnBroker m_own;
    const BrokerInfo m_broker;
    const std::filesystem::path m_folder;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<std::string, std::string>> m_replies;
    std::unique_ptr<RawMqtt> m_watcher;
    session_test::GatewayProcess m_process;
    vexa::client::ResponseStore m_store;
    session_test::RecordingSession m_session;
    vexa::client::PServerSideWorkThread m_work{m_store, m_session};
};

TEST(GatewaySimProgram, PublishesTheRepliesOfAnOrderThatFillsAgainstItsFeed) {
    SimulatorProgram sim("gwsim-orders");
    std::ofstream(sim.folder() / "prices.txt") << "\\RealTime\\HKFEFeed\\HSIZ6 25630\n";
    ASSERT_NO_FATAL_FAILURE(
        sim.Start({"--prices", (sim.folder() / "prices.txt").string(), "--price-rate", "50"}));
    {
        // The messaging address is the broker's.
        vexa::client::ResponseStore::Call call(sim.store(), "GetQMXIP");
        sim.work().GetQMXIP("HKFEFeed", "");
        EXPECT_EQ(call.Wait(), sim.broker().address);
    }
    // A buy far above the feed's price: accepted, then filled once the feed has a price.
    const std::string number = sim.Buy(30000, 2, "demo1");
    ASSERT_GT(std::stoll(number), 0);
    const auto replies = sim.AwaitReplies(2);
    ASSERT_GE(replies.size(), 2u);
    EXPECT_EQ(replies[0].second.substr(0, number.size() + 1), number + "|");
    EXPECT_NE(replies[0].second.find("|OS|"), std::string::npos) << replies[0].second;
    EXPECT_NE(replies[1].second.find("|DN|"), std::string::npos) << replies[1].second;
    EXPECT_EQ(replies[1].first, "\\RealTime\\FUTADVNET\\A12345");
}

// "trade <order> <lots>": a counterparty takes lots of a resting order at its price, at most what
// is left of it, each trade published as a fill of the order; an order no longer open is
// refused and publishes nothing.
TEST(GatewaySimProgram, ATradeControlLineFillsPartOfARestingOrder) {
    SimulatorProgram sim("gwsim-trade");
    sim.process().KeepInput();
    // No price feed: the order rests until someone trades with it.
    ASSERT_NO_FATAL_FAILURE(sim.Start({}));
    const std::string number = sim.Buy(20000, 3, "demo1");
    ASSERT_GT(std::stoll(number), 0);
    // Found by what they say, not by their place in the stream: the broker delivers at least once.
    const auto working = [](const std::string& order) {
        return [order](const std::vector<std::string>& f) {
            return f.size() >= 12 && f[0] == order && f[9] == "OS";
        };
    };
    const auto fill = [](const std::string& order, const std::string& traded) {
        return [order, traded](const std::vector<std::string>& f) {
            return f.size() >= 12 && f[0] != order && f[11] == order && f[9] == "DN" &&
                   f[7] == traded;
        };
    };
    ASSERT_FALSE(sim.AwaitReply(working(number)).empty());

    struct Step {
        const char* lots;  // asked for
        const char* traded;
    };
    const Step steps[] = {{"1", "1"}, {"5", "2"}};  // 5 asked: the 2 left
    for (const Step& step : steps) {
        SCOPED_TRACE(step.lots);
        ASSERT_TRUE(sim.process().Send("trade " + number + " " + step.lots));
        ASSERT_FALSE(sim.AwaitReply(fill(number, step.traded)).empty());
    }
    // Done: a trade with it is refused and publishes nothing; the next line's trade, with another
    // resting order, publishes its fill.
    const std::string other = sim.Buy(20000, 1, "demo2");
    ASSERT_GT(std::stoll(other), 0);
    ASSERT_FALSE(sim.AwaitReply(working(other)).empty());
    ASSERT_TRUE(sim.process().Send("trade " + number + " 1"));
    ASSERT_TRUE(sim.process().Send("trade " + other + " 1"));
    ASSERT_FALSE(sim.AwaitReply(fill(other, "1")).empty());
    std::set<std::string> fills;  // the numbers of its fills, each once however often delivered
    for (const auto& reply : sim.AwaitReplies(1)) {
        const auto f = Fields(reply.second);
        if (f.size() >= 12 && f[0] != number && f[11] == number && f[9] == "DN") fills.insert(f[0]);
    }
    EXPECT_EQ(fills.size(), 2u) << "a trade with the done order published a fill";
}

// The messaging client's events for one account topic: the order number of every reply, and a
// stall of the library's one event thread at the first reply, as a busy host would cause.
class StallingConsumer final : public QMXCPP::QMXClientEvents {
public:
    explicit StallingConsumer(std::chrono::milliseconds stall) : m_stall(stall) {}
    void OnNotify(int, int, int, int) override {}
    void OnOpen(QMXCPP::IQMXClient* client, int) override {
        client->Release();
        std::lock_guard<std::mutex> lock(mutex);
        ++opens;
        changed.notify_all();
    }
    void OnState(QMXCPP::IQMXClient* client, int) override { client->Release(); }
    void OnOther(QMXCPP::IQMXClient* client, QMXCPP::IQMXUnknown* object) override {
        if (object) object->Release();
        client->Release();
    }
    void OnClose(QMXCPP::IQMXClient* client, QMXCPP::IQMXError* error) override {
        if (error) error->Release();
        client->Release();
    }
    void OnMessage(QMXCPP::IQMXClient* client, QMXCPP::IQMXMessage* message) override {
        std::vector<std::string> numbers;
        for (auto* item = message->FirstItem(); item != nullptr; item = message->NextItem()) {
            auto* fields = item->Fields();
            fields->Rewind();
            if (!fields->AtEnd()) {
                const std::string reply(fields->ValueData(), fields->ValueLength());
                numbers.push_back(reply.substr(0, reply.find('|')));
            }
            fields->Release();
            item->Release();
        }
        message->Release();
        client->Release();
        if (!m_stalled) {
            m_stalled = true;                      // the event thread only
            std::this_thread::sleep_for(m_stall);  // the stall itself, not a wait for anything
        }
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& number : numbers) {
            ++received;
            distinct.insert(std::move(number));
        }
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    int opens = 0;
    long long received = 0;
    std::set<std::string> distinct;

private:
    const std::chrono::milliseconds m_stall;
    bool m_stalled = false;
};

// The broker must hold every order reply for a consumer that stops reading for a while: its
// queue is sized far above any burst a gateway sends.
TEST(GatewaySimProgram, AConsumerStalledDuringABurstOfOrderRepliesGetsEveryOne) {
    constexpr int kReplies = 10000;
    constexpr int kRate = 2000;  // per second: the burst lasts 5 s
    OwnBroker broker("gwsim-burst");
    const BrokerInfo& info = broker.info();
    const auto folder = ScriptFolder("gwsim-burst-script");
    const std::string topic = "\\RealTime\\FUTADVNET\\A12345";

    StallingConsumer events(5s);
    QMXCPP::IQMXClient* client = QMXDllCreateClient(&events, 1);
    ASSERT_NE(client, nullptr);
    auto* config = client->Configuration();
    config->SetInstanceName("agente2e");
    config->SetServerAddress(info.address.c_str());
    config->SetPassword(info.Password("agente2e").c_str());
    config->SetAutoReconnect(1);
    config->SetRestoreSubscriptions(1);
    config->Release();
    // Held before the link is up: the open event follows the broker's acknowledgement.
    ASSERT_EQ(client->Request(topic.c_str(), 1, "{\"fids\":[\"P1\"]}"), nullptr);
    ASSERT_EQ(client->Submit(), nullptr);
    auto* error = client->Open();
    ASSERT_EQ(error, nullptr) << error->Text();
    {
        std::unique_lock<std::mutex> lock(events.mutex);
        ASSERT_TRUE(events.changed.wait_for(lock, 10s, [&] { return events.opens > 0; }));
    }

    session_test::GatewayProcess process;
    process.KeepInput();
    ASSERT_TRUE(process.Start(VEXA_GATEWAYSIM, VEXA_DATA_DIR "/VEXAServerProtocol.mdl",
                              (folder / "replies.txt").string(),
                              {"--orders", "--broker", info.address, "--broker-user", "gwsim",
                               "--broker-password-file", (info.dir / "password.gwsim").string()}));
    ASSERT_TRUE(process.Send("burst A12345 HSIZ6 " + std::to_string(kReplies) + " " +
                             std::to_string(kRate)));
    {
        std::unique_lock<std::mutex> lock(events.mutex);
        EXPECT_TRUE(events.changed.wait_for(
            lock, 60s, [&] { return events.distinct.size() >= std::size_t{kReplies}; }));
        EXPECT_EQ(events.distinct.size(), std::size_t{kReplies});
        EXPECT_EQ(events.received, kReplies);
    }
    client->Terminate();
    client->Release();
    std::filesystem::remove_all(folder);
}

}  // namespace
