// The agent before initialise and through failing initialisations: which step failed, what it
// logged, and that shutdown leaves no thread behind.

#include "api/agent/AgentImpl.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/include/StartOptions.h"
#include "tests/api/agent/PageServer.h"
#include "tests/foundation/TempDir.h"

namespace dorvane::vexa::api {
namespace {

constexpr int kRefused = static_cast<int>(0x83000006u);

int ThreadCount() {
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

// Threads that end as their owner returns from joining may still be listed for a moment; the
// kernel gives no notice when they go, so the list is read again for a bounded time.
bool ThreadCountReturnsTo(int expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ThreadCount() != expected) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class NullSink final : public AgentEvent {
public:
    virtual ~NullSink() = default;
};

class AgentTest : public ::testing::Test {
protected:
    AgentTest() {
        {
            std::ofstream ini(m_config.Path() + "/VEXA.ini");
            ini << "[Boot]\nAddressPageHost=127.0.0.1\nAddressPagePort=" << m_pages.Port()
                << "\nGatewayDefault0=127.0.0.1:1\nGatewayDefault1=127.0.0.1:1\n";
        }
        ::setenv("VEXA_CONFIG_HOME", m_config.Path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", m_data.Path().c_str(), 1);
        m_options = StartOptions{};
        m_options.enableLog = 1;
    }
    ~AgentTest() override {
        ::unsetenv("VEXA_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
    }

    // Every line the agent's log files hold (the "AgentImpl" lines among them).
    std::string LogText() const {
        std::string text;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_data.Path())) {
            if (entry.path().extension() != ".log") continue;
            std::ifstream file(entry.path());
            std::stringstream all;
            all << file.rdbuf();
            text += all.str();
        }
        return text;
    }

    ZqL::IO::test::TempDir m_config;
    ZqL::IO::test::TempDir m_data;
    test::PageServer m_pages;
    StartOptions m_options{};
    NullSink m_sink;
};

// Each request operation with the result it gives when nothing can be queued (before initialise)
// and after shutdown.
struct RequestCase {
    const char* name;
    std::function<int(IAgent&)> call;
    int beforeInitialise;
};

const std::vector<RequestCase>& RequestCases() {
    static const qmx::ZqSharedPtrT<ISingleOrder> order;
    static const qmx::ZqSharedPtrT<IOrderDetail> detail;
    static const qmx::ZqSharedPtrT<IPositionEvalParamList> params;
    static const std::vector<RequestCase> cases = {
        {"connect", [](IAgent& a) { return a.connect(1); }, 0},
        {"changePassword", [](IAgent& a) { return a.changePassword(L"u", L"s", L"o", L"n", 1); },
         0},
        {"placeOrder", [](IAgent& a) { return a.placeOrder(order, 261); }, 0},
        {"recoverOrders", [](IAgent& a) { return a.recoverOrders(true); }, kRefused},
        {"queryRollTradeInfo", [](IAgent& a) { return a.queryRollTradeInfo(L""); }, kRefused},
        {"approveOrder", [](IAgent& a) { return a.approveOrder(L"", L"", L"", detail, L""); },
         kRefused},
        {"rejectOrder", [](IAgent& a) { return a.rejectOrder(L"", L"", L"", detail, L""); },
         kRefused},
        {"queryAssets", [](IAgent& a) { return a.queryAssets(L"", 1, 1, 1, 0, 4); }, kRefused},
        {"queryAssets null", [](IAgent& a) { return a.queryAssets(nullptr, 1, 1, 1, 0, 4); },
         kRefused},
        {"requestQuote", [](IAgent& a) { return a.requestQuote(L"HSIZ6"); }, kRefused},
        {"evaluatePosition", [](IAgent& a) { return a.evaluatePosition(params, 1); }, kRefused},
        {"querySupervisorLimit",
         [](IAgent& a) { return a.querySupervisorLimit(L"", 0, L"", L"", 1); }, kRefused},
        {"queryServerTime", [](IAgent& a) { return a.queryServerTime(3); }, kRefused},
        {"queryMarginCallList", [](IAgent& a) { return a.queryMarginCallList(0, 0, 0, 0, 1); },
         kRefused},
        {"queryStopOrders", [](IAgent& a) { return a.queryStopOrders(1, 0, L"", 1); }, kRefused},
        {"queryStopOrders no flag", [](IAgent& a) { return a.queryStopOrders(0, 0, L"", 1); },
         kRefused},
        {"sendSMS", [](IAgent& a) { return a.sendSMS(L"", detail); }, kRefused},
        {"sendMarginCallSMS", [](IAgent& a) { return a.sendMarginCallSMS(L"", L"", L""); },
         kRefused},
        {"inputMarginCallRemark",
         [](IAgent& a) { return a.inputMarginCallRemark(L"", 0, 0, L"", L"", 0.0); }, kRefused},
        {"reconnectNow", [](IAgent& a) { return a.reconnectNow(); }, kRefused},
    };
    return cases;
}

TEST_F(AgentTest, BeforeInitialiseRequestsAreRefusedOrReportedQueuedAsTheirRowSays) {
    auto agent = std::make_unique<AgentImpl>(&m_sink);
    for (const auto& request : RequestCases()) {
        EXPECT_EQ(request.call(*agent), request.beforeInitialise) << request.name;
    }
    EXPECT_EQ(agent->getNetworkIndex(), 1) << "connect stores the index even when nothing queues";
    // A login needs a location object of this library.
    EXPECT_EQ(agent->login(L"u", L"p", qmx::ZqSharedPtrT<ILocationInfo>(), false), kRefused);
    agent->logout();
    agent->setLanguage(2);  // nothing to forward to yet: nothing happens
    qmx::ZqSharedPtrT<IOrderDetailView> view;
    EXPECT_EQ(agent->queryOrders(true, 0, std::addressof(view)), kRefused);
    EXPECT_EQ(agent->subscribeAccount(L"ALL", true), kRefused);
    EXPECT_EQ(agent->enableSubscription(L"u", false, 250), kRefused);
    qmx::ZqSharedPtrT<IContract> contract;
    EXPECT_EQ(agent->getContract(L"HSIZ6", std::addressof(contract)),
              static_cast<int>(0x83000010u));
    agent->shutdown(0);
    for (const auto& request : RequestCases())
        EXPECT_EQ(request.call(*agent), kRefused) << request.name;
}

TEST_F(AgentTest, AFailingSessionManagerStartIsLoggedAndLeavesNoThread) {
    const int threadsBefore = ThreadCount();
    {
        AgentImpl::Environment environment;
        environment.clientLibrary = L"/nonexistent/libVEXAClient.so";
        qmx::ZqSharedPtrT<IAgent> held(new AgentImpl(&m_sink, environment));
        auto* agent = static_cast<AgentImpl*>(held.Get());
        EXPECT_EQ(agent->initialize(&m_options), static_cast<int>(0x89000015u));
        EXPECT_EQ(agent->connect(0), kRefused) << "a failed initialise leaves the agent closed";
    }
    EXPECT_TRUE(ThreadCountReturnsTo(threadsBefore)) << ThreadCount() << " threads";
    const std::string log = LogText();
    for (const char* line :
         {"\"initialize\"", "loadBootInfo", "\"AssetsManager\"", "\"SubsProcessor\"",
          "\"SessionManager\"", "failed to call SessionManager retcode:-1996488683.",
          "SessionManager abort network connection", "retcode:-1996488683."}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
}

TEST_F(AgentTest, AHugeAddressPageIsLoggedCutToItsHead) {
    const std::string page = "127.0.0.1:1\r" + std::string(100000, 'x');
    m_pages.Serve("/ATS/VEXAIP_TCP.asp", page);
    {
        AgentImpl::Environment environment;
        environment.clientLibrary = L"/nonexistent/libVEXAClient.so";
        qmx::ZqSharedPtrT<IAgent> held(new AgentImpl(&m_sink, environment));
        static_cast<AgentImpl*>(held.Get())->initialize(&m_options);
    }
    const std::string log = LogText();
    const std::size_t at = log.find("\"VEXAIP_TCP.asp\"");
    ASSERT_NE(at, std::string::npos) << log.substr(0, 2000);
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find("127.0.0.1:1\\r" + std::string(500, 'x') + "...[100012 bytes]"),
              std::string::npos)
        << line.substr(0, 2000);
    EXPECT_LT(line.size(), 1000u);
}

TEST_F(AgentTest, AFailingBootStepShutsDownWhatLittleExists) {
    m_pages.Serve("/ATS/VEXAIP_TCP.asp", "no carriage return");
    const int threadsBefore = ThreadCount();
    {
        qmx::ZqSharedPtrT<IAgent> held(new AgentImpl(&m_sink));
        auto* agent = static_cast<AgentImpl*>(held.Get());
        EXPECT_EQ(agent->initialize(&m_options), static_cast<int>(0x8900000eu));
    }
    EXPECT_TRUE(ThreadCountReturnsTo(threadsBefore)) << ThreadCount() << " threads";
    const std::string log = LogText();
    EXPECT_NE(log.find("failed to call loadBootInfo retcode:-1996488690."), std::string::npos)
        << log;
    EXPECT_EQ(log.find("abort network connection"), std::string::npos) << "nothing was created";
    for (const char* line : {"\"begin\"", "\"SubsProcessor\"", "\"end\"", "retcode:-1996488690."}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

TEST_F(AgentTest, ARunningAgentShutsDownWithoutLeavingAThread) {
    const int threadsBefore = ThreadCount();
    {
        qmx::ZqSharedPtrT<IAgent> held(new AgentImpl(&m_sink));
        auto* agent = static_cast<AgentImpl*>(held.Get());
        ASSERT_EQ(agent->initialize(&m_options), 0);
        EXPECT_GT(ThreadCount(), threadsBefore);
        EXPECT_EQ(agent->queryStopOrders(true, false, L"", 1), 0);
        EXPECT_EQ(agent->placeOrder(qmx::ZqSharedPtrT<ISingleOrder>(), 261), 0);
        agent->shutdown(0);
        const std::string before = LogText();
        agent->shutdown(0);
        EXPECT_EQ(LogText(), before) << "a second shutdown writes nothing";
        // Refused like every request after shutdown, and no worker thread starts.
        const int threadsAfterShutdown = ThreadCount();
        EXPECT_EQ(agent->enableSubscription(L"u", false, 250), kRefused);
        EXPECT_EQ(ThreadCount(), threadsAfterShutdown);
    }
    EXPECT_TRUE(ThreadCountReturnsTo(threadsBefore)) << ThreadCount() << " threads";
}

// A re-login's data load rewrites the agreement while the host may still read the text it got:
// that text is the agent's own copy, kept until the next call.
TEST_F(AgentTest, TheMessageTextOutlivesARewriteOfTheAgreement) {
    qmx::ZqSharedPtrT<IAgent> held(new AgentImpl(&m_sink));
    auto* agent = static_cast<AgentImpl*>(held.Get());
    const std::wstring first(100, L'a'), second(300, L'b');
    agent->referenceStore().setAgreement(first);
    const OptionalText text = agent->getMessageText();
    ASSERT_TRUE(text.HasValue());
    agent->referenceStore().setAgreement(second);
    EXPECT_EQ(std::wstring(text.value), first);
    EXPECT_EQ(std::wstring(agent->getMessageText().value), second);
}

}  // namespace
}  // namespace dorvane::vexa::api
