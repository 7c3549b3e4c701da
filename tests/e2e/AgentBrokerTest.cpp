// The API library end to end with its messaging client: the agent loaded through component
// loading, logged in at the gateway simulator, its messaging client on a broker of the test's
// own (each test restarts or floods it as it needs). Prices published by the gateway's user
// reach the host and resume after the broker restarts; a host may shut the agent down from
// inside a price event while prices keep coming.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/include/IAgent.h"
#include "api/include/StartOptions.h"
#include "framework/Foundation.h"
#include "tests/e2e/AgentLoader.h"
#include "tests/qmx/TestBroker.h"
#include "tools/gatewaysim/BrokerPublisher.h"
#include "tools/gatewaysim/GatewaySim.h"
#include "tools/gatewaysim/OrderEngine.h"
#include "tools/gatewaysim/PriceFeed.h"

namespace dorvane::vexa::api {
namespace {

using namespace std::chrono_literals;
using ::vexa::testing::OwnBroker;
using ::vexa::testing::RawMqtt;

constexpr int kRefused = static_cast<int>(0x83000006u);
const char* const kTopic = "\\RealTime\\HKFEFeed\\HSIF7";
const char* const kOtherTopic = "\\RealTime\\HKFEFeed\\HHIZ6";

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::wstring Text(const OptionalText& text) {
    return text.HasValue() && text.value != nullptr ? text.value : L"";
}

// One order reply as the host saw it.
struct Reply {
    std::wstring number, reference, status, contract;
};

class Events final : public AgentEvent {
public:
    virtual ~Events() = default;
    void onGatewayState(bool online, bool forced) override {
        Note([&] {
            (online ? onlines : offlines)++;
            if (forced) ++forcedLogouts;
        });
    }
    void onMessagingState(bool open) override {
        Note([&] { (open ? opens : closes)++; });
    }
    void onLoadProgress(std::int32_t stage) override {
        Note([&] {
            if (stage == 0) ++locations;
            if (stage == 3) ++loaded;
        });
    }
    void onPriceUpdate(
        const qmx::ZqSharedPtrT<frontend::MarketDataPriceUpdateResult>& result) override {
        int seen = 0;
        Note([&] {
            seen = ++prices;
            for (std::uint32_t i = 0; i < result->count(); ++i) {
                qmx::ZqSharedPtrT<IMarketDataPriceDetail> detail;
                if (result->item(i, std::addressof(detail)) != 0 || !detail) continue;
                const OptionalText code = detail->getCode();
                const auto last = detail->getLastPrice();
                if (code.HasValue() && code.value != nullptr) {
                    if (last.HasValue()) lastPrices[code.value] = last.value;
                    details[code.value] = detail;
                }
            }
        });
        // Outside the lock: the hook may shut the agent down.
        if (inPrice) inPrice(seen);
    }
    void onOrderPlaced(const qmx::ZqSharedPtrT<frontend::OrderPlacedResult>& result) override {
        const auto success = result->getSuccess();
        const auto code = result->getCode();
        Note([&] {
            placed.push_back(
                success.HasValue() && success.value ? (code.HasValue() ? code.value : 0) : -1);
        });
    }
    void onOrderReply(const qmx::ZqSharedPtrT<IOrderDetail>& updated,
                      const qmx::ZqSharedPtrT<IOrderDetail>&) override {
        Reply reply{Text(updated->getOrderNumber()), Text(updated->getReferenceNumber()),
                    Text(updated->getStatus()), Text(updated->getContractCode())};
        Note([&] { replies.push_back(std::move(reply)); });
    }
    void onPositionResult(const qmx::ZqSharedPtrT<frontend::PositionQueryResult>& result) override {
        std::map<std::wstring, int> net;
        for (std::uint32_t i = 0; i < result->count(); ++i) {
            qmx::ZqSharedPtrT<IPosition> position;
            if (result->item(i, std::addressof(position)) != 0 || !position) continue;
            const auto quantity = position->getNetQuantity();
            net[Text(position->getContractCode())] += quantity.HasValue() ? quantity.value : 0;
        }
        const std::wstring account = Text(result->getAccount());
        const int cookie = result->getCookie();
        Note([&] {
            positions = net;
            positionAccount = account;
            positionCookie = cookie;
        });
    }
    void onBalanceResult(const qmx::ZqSharedPtrT<frontend::BalanceQueryResult>& result) override {
        const std::wstring account = Text(result->getAccount());
        const int cookie = result->getCookie();
        const auto count = static_cast<int>(result->count());
        Note([&] {
            balanceAccount = account;
            balanceCookie = cookie;
            balanceRows = count;
        });
    }
    // Waits for the first order reply with this status (and order number, when one is given).
    std::optional<Reply> WaitForReply(const std::wstring& status, const std::wstring& number = {}) {
        std::optional<Reply> found;
        WaitFor([&] {
            for (const auto& reply : replies) {
                if (reply.status == status && (number.empty() || reply.number == number)) {
                    found = reply;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Waits for the next order-placed event; its order number, -1 when refused, 0 on time-out.
    int WaitForPlaced() {
        int number = 0;
        WaitFor([&] {
            if (placed.size() <= m_placedTaken) return false;
            number = placed[m_placedTaken++];
            return true;
        });
        return number;
    }
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, limit, done);
    }
    int Prices() {
        std::lock_guard lock(m_lock);
        return prices;
    }
    qmx::ZqSharedPtrT<IMarketDataPriceDetail> Detail(const std::wstring& code) {
        std::lock_guard lock(m_lock);
        return details[code];
    }
    double LastPrice(const std::wstring& code) {
        std::lock_guard lock(m_lock);
        const auto found = lastPrices.find(code);
        return found == lastPrices.end() ? 0 : found->second;
    }

    // Runs on the notification thread inside each price event, with the event's number.
    std::function<void(int)> inPrice;
    int onlines = 0, offlines = 0, forcedLogouts = 0, opens = 0, closes = 0, locations = 0,
        loaded = 0, prices = 0;
    std::map<std::wstring, double> lastPrices;  // by contract, from the price events
    std::map<std::wstring, qmx::ZqSharedPtrT<IMarketDataPriceDetail>> details;  // the latest
    std::vector<Reply> replies;
    std::vector<int> placed;  // each order-placed event: the order number, -1 when refused
    std::map<std::wstring, int> positions;  // net quantity by contract, of the last result
    std::wstring positionAccount, balanceAccount;
    int positionCookie = 0, balanceCookie = 0, balanceRows = -1;

private:
    template <typename F>
    void Note(F&& change) {
        std::lock_guard lock(m_lock);
        change();
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::size_t m_placedTaken = 0;
};

// A host logged in at the simulator, its messaging client open on the test's broker.
class AgentBrokerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_broker = std::make_unique<OwnBroker>("vexa-agent-e2e");
        const auto& info = m_broker->info();
        char pattern[] = "/tmp/vexa-agent-broker-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;

        // An accepted login whose gateway names the broker as the messaging server.
        std::string script = ReadFile(VEXA_DATA_DIR "/GatewaySimReplies.txt");
        script.replace(script.find("0 acct=8800123 | OK"), 19, "0 acct=8800123 | P");
        script += "274 | F\n281 | Pass\n239 | " + info.address + "\n" +
                  ReadFile(VEXA_DATA_DIR "/ReferenceReplies.txt");
        std::ofstream(m_folder + "/replies.txt") << script;
        ::vexa::gatewaysim::GatewaySimOptions options;
        options.protocolPath = VEXA_DATA_DIR "/VEXAServerProtocol.mdl";
        std::string error;
        ASSERT_TRUE(options.script.ParseFile(m_folder + "/replies.txt", &error)) << error;
        // The simulator's order book publishes its order replies through the broker.
        ASSERT_TRUE(m_publisher.Start(info.address, "gwsim", (info.dir / "password.gwsim").string(),
                                      &error))
            << error;
        ::vexa::gatewaysim::OrderEngineOptions book;
        ::vexa::gatewaysim::ReadReferenceData(options.script, book);
        m_orders = std::make_shared<::vexa::gatewaysim::OrderEngine>(
            std::move(book), [this](const std::string& topic, const std::string& payload) {
                m_publisher.Publish(topic, payload);
            });
        options.orders = m_orders;
        ASSERT_TRUE(m_sim.Start(std::move(options), &error)) << error;

        std::ofstream(m_folder + "/VEXA.ini")
            << "[Boot]\nAddressPageHost=127.0.0.1\nAddressPagePort=1\nGatewayDefault0=127.0.0.1:"
            << m_sim.Port() << "\n[Messaging]\nPassword=" << info.Password("agente2e") << "\n";
        ::setenv("VEXA_CONFIG_HOME", m_folder.c_str(), 1);
        ::setenv("XDG_DATA_HOME", m_folder.c_str(), 1);

        qmx::ZqSharedPtrT<qmx::IObjectFactory> factory;
        auto* agents = e2e::LoadAgentFactory(m_foundation, factory);
        ASSERT_NE(agents, nullptr);
        StartOptions start{};
        start.skipFFODownload = 1;
        ASSERT_EQ(agents->createAgent(&start, &m_events, std::addressof(m_agent)), 0);

        ASSERT_EQ(m_agent->connect(0), 0);
        ASSERT_TRUE(m_events.WaitFor([&] { return m_events.locations > 0; }));
        qmx::ZqSharedPtrT<ObjectList<ILocationInfo>> locations;
        qmx::ZqSharedPtrT<ILocationInfo> location;
        ASSERT_EQ(m_agent->getLocationInfoList(std::addressof(locations)), 0);
        ASSERT_EQ(locations->item(0, std::addressof(location)), 0);
        ASSERT_EQ(m_agent->login(L"agente2e", L"secret", location, false), 0);
        ASSERT_TRUE(m_events.WaitFor([&] { return m_events.loaded > 0; }));

        ASSERT_EQ(m_agent->enableSubscription(L"agente2e", false, 50), 0);
        ASSERT_TRUE(m_events.WaitFor([&] { return m_events.opens > 0; })) << "messaging not open";
    }
    void TearDown() override {
        m_events.inPrice = nullptr;
        if (m_agent) m_agent->shutdown(0);
        m_agent = nullptr;
        m_sim.Stop();
        m_publisher.Stop();
        ::unsetenv("VEXA_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
        m_broker.reset();
    }

    // Publishes one price as the gateway's feed does, and waits for the broker to take it.
    bool PublishPrice(double last, long long volume, const char* topic = kTopic) {
        const auto& info = m_broker->info();
        RawMqtt gateway(info, "gwsim", info.Password("gwsim"));
        return gateway.Publish(topic,
                               ::vexa::gatewaysim::PriceFeedPayload(topic, last, last, last + 100,
                                                                    last - 100, 1, volume),
                               true);
    }

    // Waits until the broker has logged a subscription to `topic`.
    bool WaitForSubscription(const std::string& topic) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        const auto logFile = m_broker->info().dir / "mosquitto.log";
        while (std::chrono::steady_clock::now() < deadline) {
            if (ReadFile(logFile.string()).find(" " + topic) != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    qmx::ZqSharedPtrT<ISingleOrder> Order(const wchar_t* code, std::int32_t action) {
        qmx::ZqSharedPtrT<IContract> contract;
        EXPECT_EQ(m_agent->getContract(code, std::addressof(contract)), 0);
        qmx::ZqSharedPtrT<ISingleOrder> order;
        EXPECT_EQ(m_agent->createSingleOrder(contract, std::addressof(order)), 0);
        order->setAction(action);
        order->setAccount(L"A12345");
        order->setQuantity(1);
        return order;
    }
    qmx::ZqSharedPtrT<ISingleOrder> Buy(const wchar_t* code, double price) {
        auto order = Order(code, 1);
        order->setSide(1);
        order->setOrderType(2);
        order->setPrice(price);
        return order;
    }

    std::unique_ptr<OwnBroker> m_broker;
    std::string m_folder;
    ::vexa::gatewaysim::BrokerPublisher m_publisher;
    std::shared_ptr<::vexa::gatewaysim::OrderEngine> m_orders;
    ::vexa::gatewaysim::GatewaySim m_sim;
    Events m_events;
    qmx::ZqSharedPtrT<qmx::tbx::IFoundation> m_foundation;
    qmx::ZqSharedPtrT<IAgent> m_agent;
};

TEST_F(AgentBrokerTest, APriceAfterSubscribingAndAgainAfterTheBrokerRestarts) {
    ASSERT_EQ(m_agent->subscribeContract(L"HSIF7", L"QRC", 1), 0);
    ASSERT_TRUE(PublishPrice(25672, 10));
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.prices > 0; })) << "no price event";
    qmx::ZqSharedPtrT<IMarketDataPriceDetail> detail;
    EXPECT_EQ(m_agent->getPriceDetail(L"HSIF7", std::addressof(detail)), 0);

    ASSERT_TRUE(m_broker->Restart());
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.opens > 1; })) << "messaging not reopened";
    const int before = m_events.Prices();
    ASSERT_TRUE(PublishPrice(25680, 11));
    EXPECT_TRUE(m_events.WaitFor([&] { return m_events.prices > before; }))
        << "prices did not resume";
}

TEST_F(AgentBrokerTest, ShutdownFromInsideAPriceEventWhilePricesKeepComing) {
    // The simulator's own feed publishes far faster than the 50 ms price batches.
    const std::string contracts = m_folder + "/prices.txt";
    std::ofstream(contracts) << kTopic << " 25672\n";
    ::vexa::gatewaysim::PriceFeedOptions feedOptions;
    feedOptions.contractsFile = contracts;
    feedOptions.broker = m_broker->info().address;
    feedOptions.user = "gwsim";
    feedOptions.passwordFile = (m_broker->info().dir / "password.gwsim").string();
    feedOptions.rate = 500;
    ::vexa::gatewaysim::PriceFeed feed;
    std::string error;
    ASSERT_TRUE(feed.Start(feedOptions, &error)) << error;

    std::promise<void> shutDown;
    m_events.inPrice = [&](int n) {
        if (n == 3) {
            m_agent->shutdown(0);
            shutDown.set_value();
        }
    };
    ASSERT_EQ(m_agent->subscribeContract(L"HSIF7", L"QRC", 1), 0);
    ASSERT_EQ(shutDown.get_future().wait_for(30s), std::future_status::ready)
        << "shutdown inside a price event did not return";

    // The feed goes on; nothing reaches the host any more and requests are refused.
    const int seen = m_events.Prices();
    const long long published = feed.Published();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (feed.Published() < published + 50 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_GE(feed.Published(), published + 50) << "the feed stopped";
    EXPECT_EQ(m_events.Prices(), seen);
    EXPECT_EQ(m_agent->connect(0), kRefused);
    EXPECT_EQ(m_agent->subscribeContract(L"HSIF7", L"QRC", 1), kRefused);
    feed.Stop();
    m_events.inPrice = nullptr;
    m_agent = nullptr;  // the notification thread is joined here
}

TEST_F(AgentBrokerTest, ALocalOrderFillsAnotherIsCancelledPositionsAndBalancesFollow) {
    // Order replies are not kept by the broker: they reach only a subscribed account.
    ASSERT_TRUE(WaitForSubscription("\\RealTime\\FUTADVNET\\A12345"));
    m_orders->OnPrice("HSIZ6", 25630);

    // A buy above the market fills whole: its reply, then the trade that names it.
    ASSERT_EQ(m_agent->placeOrder(Buy(L"HSIZ6", 25640), 1), 0);
    const int filled = m_events.WaitForPlaced();
    ASSERT_GT(filled, 0) << "order refused or no order-placed event";
    const std::wstring filledNumber = std::to_wstring(filled);
    const auto accepted = m_events.WaitForReply(L"OS", filledNumber);
    ASSERT_TRUE(accepted) << "no order reply";
    EXPECT_EQ(accepted->contract, L"HSIZ6");
    const auto trade = m_events.WaitForReply(L"DN");
    ASSERT_TRUE(trade) << "no fill";
    EXPECT_EQ(trade->reference, filledNumber);
    EXPECT_NE(trade->number, filledNumber);

    // A buy below the market rests until it is cancelled.
    ASSERT_EQ(m_agent->placeOrder(Buy(L"HSIZ6", 25000), 1), 0);
    const int resting = m_events.WaitForPlaced();
    ASSERT_GT(resting, 0);
    const std::wstring restingNumber = std::to_wstring(resting);
    ASSERT_TRUE(m_events.WaitForReply(L"OS", restingNumber));
    auto cancel = Order(L"HSIZ6", 3);
    cancel->setOrderNumber(restingNumber.c_str());
    ASSERT_EQ(m_agent->placeOrder(cancel, 3), 0);
    EXPECT_GT(m_events.WaitForPlaced(), 0) << "cancel refused";
    EXPECT_TRUE(m_events.WaitForReply(L"WD", restingNumber)) << "no cancel reply";

    // Positions and balances of the account answer from the orders the gateway has seen.
    ASSERT_EQ(m_agent->queryAssets(L"A12345", true, true, true, false, 7), 0);
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.positionCookie == 7; }));
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.balanceCookie == 7; }));
    EXPECT_EQ(m_events.positionAccount, L"A12345");
    EXPECT_EQ(m_events.positions[L"HSIZ6"], 1);
    EXPECT_EQ(m_events.balanceAccount, L"A12345");
    EXPECT_GT(m_events.balanceRows, 0);
}

// The simulator's feed fills the whole price record on the local and the foreign feed: five bid
// and five ask levels one price step apart (the step the contracts file gives), their
// quantities, the previous close, the last trade's and the day's quantity, open interest and
// the update time.
TEST_F(AgentBrokerTest, TheFeedFillsFiveDepthLevelsOneStepApartAndTheWholeRecord) {
    const struct {
        const wchar_t* code;
        const char* line;
        double step;
        bool changeText;
    } rows[] = {
        // HSIF7 moves by 1, not by the 10 its price's size would give.
        {L"HSIF7", "\\RealTime\\HKFEFeed\\HSIF7 25672 1", 1, false},
        {L"ESH27", "\\RealTime\\KORVFeeder\\CMEESH27R 6050 0.25", 0.25, true},
    };
    const std::string contracts = m_folder + "/prices.txt";
    {
        std::ofstream file(contracts);
        for (const auto& row : rows) file << row.line << "\n";
    }
    ::vexa::gatewaysim::PriceFeedOptions feedOptions;
    feedOptions.contractsFile = contracts;
    feedOptions.broker = m_broker->info().address;
    feedOptions.user = "gwsim";
    feedOptions.passwordFile = (m_broker->info().dir / "password.gwsim").string();
    feedOptions.rate = 50;
    ::vexa::gatewaysim::PriceFeed feed;
    std::string error;
    ASSERT_TRUE(feed.Start(feedOptions, &error)) << error;

    qmx::ZqSharedPtrT<IUnicodeStringList> codes;
    ASSERT_EQ(m_agent->createUnicodeStringList(std::addressof(codes)), 0);
    for (const auto& row : rows) codes->append(row.code);
    ASSERT_EQ(m_agent->subscribeContracts(codes.Get(), L"PD1"), 0);

    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.line));
        qmx::ZqSharedPtrT<IMarketDataPriceDetail> price;
        ASSERT_TRUE(m_events.WaitFor([&] {
            const auto found = m_events.details.find(row.code);
            if (found == m_events.details.end()) return false;
            price = found->second;
            return price->getBidPrice(4).HasValue() && price->getAskPrice(4).HasValue();
        })) << "no five levels";
        const auto last = price->getLastPrice();
        ASSERT_TRUE(last.HasValue());
        for (std::uint32_t n = 0; n < 5; ++n) {
            const auto bid = price->getBidPrice(n), ask = price->getAskPrice(n);
            ASSERT_TRUE(bid.HasValue() && ask.HasValue()) << "level " << n;
            EXPECT_NEAR(last.value - bid.value, (n + 1) * row.step, 1e-9) << "level " << n;
            EXPECT_NEAR(ask.value - last.value, (n + 1) * row.step, 1e-9) << "level " << n;
            for (const auto quantity : {price->getBidQuantity(n), price->getAskQuantity(n)}) {
                ASSERT_TRUE(quantity.HasValue()) << "level " << n;
                EXPECT_GT(quantity.value, 0) << "level " << n;
            }
        }
        EXPECT_EQ(price->getBestBid().value, price->getBidPrice(0).value);
        EXPECT_EQ(price->getBestAsk().value, price->getAskPrice(0).value);
        for (const auto value : {price->getOpenPrice(), price->getHighPrice(), price->getLowPrice(),
                                 price->getPreviousClose()}) {
            EXPECT_TRUE(value.HasValue());
        }
        EXPECT_TRUE(price->getVolume().HasValue());
        EXPECT_TRUE(price->getTurnover().HasValue());
        EXPECT_GT(price->getF002().value, 0) << "open interest";
        int year = 0, month = 0, day = 0, hour = -1, minute = -1, second = -1;
        EXPECT_EQ(std::swscanf(Text(price->getF201Text()).c_str(), L"%d-%d-%d %d:%d:%d", &year,
                               &month, &day, &hour, &minute, &second),
                  6)
            << "update time";
        EXPECT_EQ(Text(price->getF040Text()).empty(), !row.changeText) << "change text";
    }

    // The record moves: a later update of the local contract brings a new day's quantity.
    const auto first = m_events.Detail(L"HSIF7")->getTurnover().value;
    EXPECT_TRUE(
        m_events.WaitFor([&] { return m_events.details[L"HSIF7"]->getTurnover().value > first; }));
    feed.Stop();
}

// The subscription kind is the owner of what it subscribes: one owner holds one list of contract
// topics, and a single-contract subscription replaces that list with its one contract.
TEST_F(AgentBrokerTest, ASingleContractSubscriptionReplacesWhatItsOwnerHeld) {
    ASSERT_TRUE(PublishPrice(9128, 1, kOtherTopic));
    ASSERT_TRUE(PublishPrice(25672, 1));
    ASSERT_EQ(m_agent->subscribeContract(L"HHIZ6", L"QRC", 1), 0);
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.lastPrices[L"HHIZ6"] == 9128; }));

    // The retained HSIF7 price arriving shows the broker has taken the switch.
    ASSERT_EQ(m_agent->subscribeContract(L"HSIF7", L"QRC", 1), 0);
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.lastPrices[L"HSIF7"] == 25672; }));
    ASSERT_TRUE(PublishPrice(9150, 2, kOtherTopic));
    ASSERT_TRUE(PublishPrice(25680, 2));
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.lastPrices[L"HSIF7"] == 25680; }));
    EXPECT_EQ(m_events.LastPrice(L"HHIZ6"), 9128) << "HHIZ6 is still subscribed";
    qmx::ZqSharedPtrT<IMarketDataPriceDetail> detail;
    ASSERT_EQ(m_agent->getPriceDetail(L"HHIZ6", std::addressof(detail)), 0);
    EXPECT_EQ(detail->getLastPrice().value, 9128);

    // A list owner holds every contract of its list.
    qmx::ZqSharedPtrT<IUnicodeStringList> codes;
    ASSERT_EQ(m_agent->createUnicodeStringList(std::addressof(codes)), 0);
    codes->append(L"HHIZ6");
    codes->append(L"HSIF7");
    ASSERT_EQ(m_agent->subscribeContracts(codes.Get(), L"PAP"), 0);
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.lastPrices[L"HHIZ6"] == 9150; }));
    ASSERT_TRUE(PublishPrice(9160, 3, kOtherTopic));
    EXPECT_TRUE(m_events.WaitFor([&] { return m_events.lastPrices[L"HHIZ6"] == 9160; }));
}

}  // namespace
}  // namespace dorvane::vexa::api
