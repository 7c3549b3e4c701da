// The API library as the program uses it: loaded through the framework's component loading,
// its entry called with the program's foundation, the agent made by the factory. Nothing of the
// library is linked into this test; it sees only the shared interfaces.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/include/IAgent.h"
#include "api/include/StartOptions.h"
#include "framework/Foundation.h"
#include "tests/api/agent/PageServer.h"

namespace dorvane::vexa::api {
namespace {

using namespace std::chrono_literals;
constexpr int kRefused = static_cast<int>(0x83000006u);
constexpr int kNotFound = static_cast<int>(0x83000010u);

int ThreadCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// Threads that end as their owner returns from joining may still be listed for a moment; the
// kernel gives no notice when they go, so the list is read again for a bounded time.
bool ThreadCountReturnsTo(int expected) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ThreadCount() > expected) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class TempFolder {
public:
    TempFolder() {
        std::string pattern = "/tmp/vexa-agent-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// An event sink that counts what arrives and lets a test act inside an event.
class RecordingSink : public AgentEvent {
public:
    virtual ~RecordingSink() = default;
    void onStopOrderResult(const qmx::ZqSharedPtrT<frontend::StopOrderQueryResult>&) override {
        const int n = ++stopOrderResults;
        {
            std::lock_guard lock(m_lock);
            m_changed.notify_all();
        }
        // Last: the host's action may end the agent, and with it this call's last use of us.
        if (inEvent) inEvent(n);
    }
    void onGatewayState(bool online, bool forced) override {
        ++gatewayStates;
        std::lock_guard lock(m_lock);
        m_changed.notify_all();
    }
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, limit, done);
    }

    std::atomic<int> stopOrderResults{0};
    std::atomic<int> gatewayStates{0};
    std::function<void(int)> inEvent;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
};

class AgentHostTest : public ::testing::Test {
protected:
    AgentHostTest() {
        // The boot pages come from a loopback server (404: the built-in defaults are used) and
        // the defaults name loopback ports nothing listens on.
        {
            std::ofstream ini(m_config.Path() + "/VEXA.ini");
            ini << "[Boot]\nAddressPageHost=127.0.0.1\nAddressPagePort=" << m_pages.Port()
                << "\nGatewayDefault0=127.0.0.1:1\nGatewayDefault1=127.0.0.1:1\n";
        }
        ::setenv("VEXA_CONFIG_HOME", m_config.Path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", m_data.Path().c_str(), 1);

        qmx::ZqSharedPtrT<qmx::tbx::IFoundationFactory> foundations;
        EXPECT_EQ(qmx::tbx::ZqQueryFoundationFactory(&foundations), 0);
        EXPECT_EQ(foundations->CreateFoundation(0, "VEXA", nullptr, &m_foundation), 0);
        EXPECT_EQ(m_foundation->RegisterComponent("VEXAApi", 0, "VEXAApi.dll", nullptr), 0);
        m_options = StartOptions{};
        m_options.subscriptionInterval = 250;
        const char16_t version[] = u"1.2.3";
        std::copy(std::begin(version), std::end(version), m_options.productVersion);
    }
    ~AgentHostTest() override {
        ::unsetenv("VEXA_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
    }

    qmx::ZqSharedPtrT<IAgentFactory> Factory() {
        qmx::ZqSharedPtrT<qmx::IObjectFactory> factory;
        EXPECT_EQ(m_foundation->LoadFactory("VEXAApi", 0, &factory), 0);
        return qmx::ZqSharedPtrT<IAgentFactory>(dynamic_cast<IAgentFactory*>(factory.Get()));
    }
    qmx::ZqSharedPtrT<IAgent> Agent(AgentEvent* sink) {
        qmx::ZqSharedPtrT<IAgent> agent;
        EXPECT_EQ(Factory()->createAgent(&m_options, sink, std::addressof(agent)), 0);
        return agent;
    }

    TempFolder m_config;
    TempFolder m_data;
    test::PageServer m_pages;
    qmx::ZqSharedPtrT<qmx::tbx::IFoundation> m_foundation;
    StartOptions m_options{};
};

TEST_F(AgentHostTest, EntryHandsOutIndependentFactoriesThatCreateNothingGeneric) {
    auto first = Factory();
    auto second = Factory();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.Get(), second.Get());
    qmx::ISharedObject* created = nullptr;
    EXPECT_EQ(first->CreateObject(&created), static_cast<int>(0x89000004u));
    EXPECT_EQ(created, nullptr);

    // A host that is not a foundation (and no host at all) still gets a factory.
    void* library = ::dlopen("libVEXAApi.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto entry = reinterpret_cast<ZqQueryLibFn>(::dlsym(library, "ZqQueryLib"));
    ASSERT_NE(entry, nullptr);
    for (qmx::ISharedObject* host : {static_cast<qmx::ISharedObject*>(first.Get()),
                                     static_cast<qmx::ISharedObject*>(nullptr)}) {
        qmx::IObjectFactory* factory = nullptr;
        EXPECT_EQ(entry(host, &factory), 0);
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory->Release(), 0);  // the caller held the only reference
    }
    ::dlclose(library);
}

TEST_F(AgentHostTest, CreateAgentReplacesTheHeldAgentOnlyOnSuccess) {
    RecordingSink sink;
    auto factory = Factory();
    qmx::ZqSharedPtrT<IAgent> held;
    ASSERT_EQ(factory->createAgent(&m_options, &sink, std::addressof(held)), 0);
    IAgent* first = held.Get();
    ASSERT_NE(first, nullptr);

    // A malformed address page fails the boot step; the held agent stays.
    m_pages.Serve("/ATS/VEXAIP_TCP.asp", "no line break here");
    EXPECT_EQ(factory->createAgent(&m_options, &sink, std::addressof(held)),
              static_cast<int>(0x8900000eu));
    EXPECT_EQ(held.Get(), first);
    m_pages.Serve("/ATS/VEXAIP_TCP.asp", "", 404);

    ASSERT_EQ(factory->createAgent(&m_options, &sink, std::addressof(held)), 0);
    EXPECT_NE(held.Get(), first);
    held->shutdown(0);
    // A null options block is refused, not read.
    qmx::ZqSharedPtrT<IAgent> none;
    EXPECT_EQ(factory->createAgent(nullptr, &sink, std::addressof(none)), kRefused);
    EXPECT_FALSE(none);
}

TEST_F(AgentHostTest, AfterShutdownRequestsRefuseWhileQueriesStillAnswer) {
    RecordingSink sink;
    auto agent = Agent(&sink);
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->getNetworkIndex(), 0);
    EXPECT_FALSE(agent->isGatewayOverridden());
    IAppLogger* logger = nullptr;
    IAppLogger* again = nullptr;
    EXPECT_EQ(agent->getLogger(&logger), 0);
    EXPECT_EQ(agent->getLogger(&again), 0);
    EXPECT_EQ(logger, again);
    EXPECT_NE(logger, nullptr);

    agent->shutdown(0);
    agent->shutdown(0);  // a second one does nothing
    agent->setLanguage(1);

    qmx::ZqSharedPtrT<ISingleOrder> order;
    qmx::ZqSharedPtrT<IOrderDetail> detail;
    qmx::ZqSharedPtrT<IPositionEvalParamList> params;
    qmx::ZqSharedPtrT<ILocationInfo> location;
    const std::vector<std::pair<const char*, std::function<int()>>> requests = {
        {"connect", [&] { return agent->connect(1); }},
        {"login", [&] { return agent->login(L"u", L"p", location, false); }},
        {"changePassword", [&] { return agent->changePassword(L"u", L"s", L"o", L"n", false); }},
        {"placeOrder", [&] { return agent->placeOrder(order, 1); }},
        {"recoverOrders", [&] { return agent->recoverOrders(true); }},
        {"queryRollTradeInfo", [&] { return agent->queryRollTradeInfo(L"x"); }},
        {"approveOrder", [&] { return agent->approveOrder(L"a", L"b", L"c", detail, L"d"); }},
        {"rejectOrder", [&] { return agent->rejectOrder(L"a", L"b", L"c", detail, L"d"); }},
        {"queryAssets", [&] { return agent->queryAssets(L"A1", true, true, true, false, 1); }},
        {"requestQuote", [&] { return agent->requestQuote(L"HSIZ6"); }},
        {"evaluatePosition", [&] { return agent->evaluatePosition(params, 1); }},
        {"querySupervisorLimit",
         [&] { return agent->querySupervisorLimit(L"a", true, L"b", L"c", 1); }},
        {"queryServerTime", [&] { return agent->queryServerTime(1); }},
        {"queryMarginCallList", [&] { return agent->queryMarginCallList(1, 0, 0, 0, 1); }},
        {"queryStopOrders", [&] { return agent->queryStopOrders(true, true, L"", 1); }},
        {"sendSMS", [&] { return agent->sendSMS(L"1", detail); }},
        {"sendMarginCallSMS", [&] { return agent->sendMarginCallSMS(L"a", L"b", L"c"); }},
        {"inputMarginCallRemark",
         [&] { return agent->inputMarginCallRemark(L"a", true, false, L"b", L"c", 1.5); }},
        {"reconnectNow", [&] { return agent->reconnectNow(); }},
    };
    for (const auto& [name, call] : requests) EXPECT_EQ(call(), kRefused) << name;
    agent->logout();  // never refused, never handled
    EXPECT_EQ(agent->getNetworkIndex(), 0) << "a refused connect stores no index";

    // The stores still answer (empty here: nobody logged in).
    qmx::ZqSharedPtrT<IContract> contract;
    EXPECT_EQ(agent->getContract(L"HSIZ6", std::addressof(contract)), kNotFound);
    qmx::ZqSharedPtrT<ObjectList<IAccount>> accounts;
    EXPECT_EQ(agent->getAccounts(true, std::addressof(accounts)), 0);
    ASSERT_TRUE(accounts);
    EXPECT_EQ(accounts->count(), 0u);
    std::int32_t value = 7;
    EXPECT_FALSE(agent->lookupSupervisedLogin(L"", &value));
    EXPECT_EQ(value, 7);
    const OptionalText text = agent->getTextList(false);
    ASSERT_TRUE(text.HasValue());
    EXPECT_STREQ(text.value, L"");
    EXPECT_TRUE(agent->getMessageText().HasValue());
    std::int32_t local = -1, foreign = -1;
    EXPECT_EQ(agent->getAccountCounts(&local, &foreign), 0);
    EXPECT_EQ(local + foreign, 0);
    std::uint8_t listed = 9;
    EXPECT_EQ(agent->checkEstablishClient(L"C1", &listed), kNotFound);
    EXPECT_EQ(listed, 0);
    qmx::ZqSharedPtrT<IAccountProfile> profile, profileAgain;
    EXPECT_EQ(agent->getAccountProfile(std::addressof(profile)), 0);
    EXPECT_EQ(agent->getAccountProfile(std::addressof(profileAgain)), 0);
    EXPECT_EQ(profile.Get(), profileAgain.Get());
    qmx::ZqSharedPtrT<IOrderDetailView> view;
    EXPECT_EQ(agent->queryOrders(true, 0, std::addressof(view)), 0);
    EXPECT_EQ(agent->queryOrders(true, 9, std::addressof(view)), static_cast<int>(0x83000002u));
    qmx::ZqSharedPtrT<IMarketDataPriceDetail> price;
    EXPECT_EQ(agent->getPriceDetail(L"HSIZ6", std::addressof(price)), kNotFound);
    // Subscriptions before the messaging client was started refuse.
    EXPECT_EQ(agent->subscribeContract(L"HSIZ6", L"QRC", 1), kRefused);

    // Factories still make objects.
    qmx::ZqSharedPtrT<IUnicodeStringList> strings;
    EXPECT_EQ(agent->createUnicodeStringList(std::addressof(strings)), 0);
    ASSERT_TRUE(strings);
    qmx::ZqSharedPtrT<ObjectList<IContract>> contracts;
    EXPECT_EQ(agent->createContractList(std::addressof(contracts)), 0);
    EXPECT_TRUE(contracts);
    EXPECT_EQ(agent->createPositionEvalParamList(std::addressof(params)), 0);
    EXPECT_TRUE(params);
    EXPECT_EQ(agent->createSingleOrder(contract, std::addressof(order)), 0);
    EXPECT_TRUE(order);
    qmx::ZqSharedPtrT<IAccessor> accessor;
    EXPECT_EQ(agent->createAccessor(L"u", std::addressof(accessor)), 0);
    EXPECT_TRUE(accessor);

    // An address of another scheme fetches nothing and still hands out an empty buffer.
    qmx::ZqSharedPtrT<qmx::IZqBuffer> buffer;
    EXPECT_EQ(agent->fetchUrl(L"ftp://127.0.0.1/x", std::addressof(buffer)), 0);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetLength(), 0u);
}

TEST_F(AgentHostTest, FetchUrlWritesTheBodyOfALoopbackPage) {
    RecordingSink sink;
    auto agent = Agent(&sink);
    m_pages.Serve("/page", "hello");
    qmx::ZqSharedPtrT<qmx::IZqBuffer> buffer;
    const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(m_pages.Port()) + L"/page";
    EXPECT_EQ(agent->fetchUrl(url.c_str(), std::addressof(buffer)), 0);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->GetLength(), 5u);
    EXPECT_EQ(std::string(static_cast<const char*>(buffer->GetData()), 5), "hello");
    agent->shutdown(0);
}

// Without a gateway link the stop-order queries are answered at once with a failure result, so
// they make a steady flow of events.
void Flood(IAgent& agent, std::atomic<bool>& stop) {
    for (int i = 0; i < 100000 && !stop.load(); ++i) {
        if (agent.queryStopOrders(true, false, L"", i) != 0) break;
        if (i % 64 == 0) std::this_thread::yield();
    }
}

TEST_F(AgentHostTest, ShutdownFromInsideAnEventReturnsAndStopsTheEvents) {
    RecordingSink sink;
    auto agent = Agent(&sink);
    std::promise<void> shutDown;
    sink.inEvent = [&](int n) {
        if (n == 5) {
            agent->shutdown(0);
            shutDown.set_value();
        }
    };
    std::atomic<bool> stop{false};
    std::thread flooding([&] { Flood(*agent, stop); });
    auto done = shutDown.get_future();
    const bool returned = done.wait_for(20s) == std::future_status::ready;
    stop = true;
    flooding.join();
    ASSERT_TRUE(returned) << "shutdown inside an event did not return";
    const int seen = sink.stopOrderResults.load();
    EXPECT_EQ(agent->queryStopOrders(true, false, L"", 1), kRefused);
    std::this_thread::sleep_for(50ms);  // nothing may arrive any more; there is nothing to wait on
    EXPECT_EQ(sink.stopOrderResults.load(), seen);
    agent = nullptr;  // the notification thread is joined here
}

TEST_F(AgentHostTest, ShutdownNeverWaitsForAnEventThatWaitsForTheCaller) {
    RecordingSink sink;
    auto agent = Agent(&sink);
    std::mutex lock;
    std::condition_variable changed;
    bool inHandler = false;
    bool shutdownReturned = false;
    bool handlerTimedOut = false;
    sink.inEvent = [&](int n) {
        if (n != 3) return;
        // Like a window bridge: the event waits until the program's thread has run.
        std::unique_lock guard(lock);
        inHandler = true;
        changed.notify_all();
        handlerTimedOut = !changed.wait_for(guard, 20s, [&] { return shutdownReturned; });
    };
    std::atomic<bool> stop{false};
    std::thread flooding([&] { Flood(*agent, stop); });
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, 20s, [&] { return inHandler; }));
    }
    agent->shutdown(0);
    {
        std::lock_guard guard(lock);
        shutdownReturned = true;
    }
    changed.notify_all();
    stop = true;
    flooding.join();
    agent = nullptr;
    EXPECT_FALSE(handlerTimedOut);
}

TEST_F(AgentHostTest, TheLastReleaseInsideAnEventLeavesNothingBehind) {
    const int threadsBefore = ThreadCount();
    {
        RecordingSink sink;
        auto agent = Agent(&sink);
        IAgent* raw = agent.Get();
        raw->AddRef();
        agent = nullptr;
        std::promise<void> released;
        sink.inEvent = [&](int n) {
            if (n == 1) {
                raw->shutdown(0);
                raw->Release();
                released.set_value();
            }
        };
        EXPECT_EQ(raw->queryStopOrders(true, false, L"", 1), 0);
        EXPECT_EQ(released.get_future().wait_for(20s), std::future_status::ready);
        // The sink may go only once the notification thread has left it: when its thread ends.
        EXPECT_TRUE(ThreadCountReturnsTo(threadsBefore)) << ThreadCount() << " threads";
    }
}

}  // namespace
}  // namespace dorvane::vexa::api
