// libVEXAClient.so as its host uses it: loaded at run time, bound by name, driven through its
// exports against the gateway simulator on loopback. The library is one per process, so the
// forced-logout case, which latches for the life of the process, comes last.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/exports/ClientExports.h"
#include "client/protocol/RequestCatalogue.h"
#include "platform/TextCodec.h"
#include "tests/e2e/ClientLibraryHost.h"
#include "tests/io/TestCertificates.h"
#include "tests/session/GatewayProcess.h"

namespace {

using e2e::Clock;
using e2e::Gateway;
using e2e::json;
using e2e::kLimit;
using e2e::Library;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vexa::platform::BSTR;

template <typename Predicate>
bool WaitUntil(std::mutex& lock, std::condition_variable& changed, Predicate done) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, kLimit, done);
}

struct Exports {
    VEXA_BIND(Init);
    VEXA_BIND(InitWithEvent);
    VEXA_BIND(CClose);
    VEXA_BIND(SetMainFrmHWND);
    VEXA_BIND(ConnectToServer);
    VEXA_BIND(ReConnectToServer);
    VEXA_BIND(CheckNetwork);
    VEXA_BIND(GetConnectAddress);
    VEXA_BIND(CInitConnectSession2);
    VEXA_BIND(CInitConnectSession);
    VEXA_BIND(CheckLogin);
    VEXA_BIND(SendHeartbeatMsg);
    VEXA_BIND(GetServerTime);
    VEXA_BIND(TwoFA_CheckUserExist);
    VEXA_BIND(GetEncryptStr);
    VEXA_BIND(GetUserType);
    VEXA_BIND(GetLatestVersion);
    VEXA_BIND(GetPromotion);
    VEXA_BIND(VEXAClientSetTestLimits);
    VEXA_BIND(VEXAClientSetPostMessage);
    VEXA_BIND(VEXAClientLastCallAnswered);

    bool AllBound() const {
        return Init && InitWithEvent && CClose && SetMainFrmHWND && ConnectToServer &&
               ReConnectToServer && CheckNetwork && GetConnectAddress && CInitConnectSession2 &&
               CInitConnectSession && CheckLogin && SendHeartbeatMsg && GetServerTime &&
               TwoFA_CheckUserExist && GetEncryptStr && GetUserType && GetLatestVersion &&
               GetPromotion && VEXAClientSetTestLimits && VEXAClientSetPostMessage &&
               VEXAClientLastCallAnswered;
    }
};

// Counts the notices given to the host.
class Notices final : public dorvane::vexa::network::NetworkEvent {
public:
    enum Kind { kConnected, kDisconnected, kForcedLogout };

    void OnConnected() override {
        if (onConnected) onConnected();
        Add(kConnected);
    }
    void OnDisconnected() override { Add(kDisconnected); }
    void OnForcedLogout() override { Add(kForcedLogout); }

    int Count(Kind kind) {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_counts[kind];
    }
    bool WaitFor(Kind kind, int n = 1) {
        return WaitUntil(m_lock, m_changed, [&] { return m_counts[kind] >= n; });
    }

    // Runs inside the connected notice, on the library's thread.
    std::function<void()> onConnected;

private:
    void Add(Kind kind) {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_counts[kind];
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_counts[3] = {0, 0, 0};
};

// The window-message path: what the library posted through the host's post function.
struct Posted {
    void* window;
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};
std::mutex g_postLock;
std::condition_variable g_postChanged;
std::vector<Posted> g_posted;

int RecordPost(void* window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    std::lock_guard<std::mutex> guard(g_postLock);
    g_posted.push_back({window, message, wParam, lParam});
    g_postChanged.notify_all();
    return 1;
}

const std::vector<std::string> kScript = {
    "0 acct=ACC-42 | LOGIN-OK",
    "214 | SESSION-OK",
    "247 | 10:00:00",
};

class ClientLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Library::Get().IsLoaded());
        ASSERT_TRUE(api.AllBound());
        // Waits end after 3 s here; the heartbeat keeps its 25 s unless a case shortens it.
        api.VEXAClientSetTestLimits(3000, 0);
        log.Mark();
    }

    void TearDown() override {
        api.CClose();
        Library::Get().WriteSettings("");
        api.VEXAClientSetTestLimits(0, 0);
        api.VEXAClientSetPostMessage(nullptr);
        api.SetMainFrmHWND(nullptr);
        std::lock_guard<std::mutex> guard(g_postLock);
        g_posted.clear();
    }

    bool Connect() {
        if (!api.InitWithEvent(gateway.Address().c_str(), &notices)) return false;
        return notices.WaitFor(Notices::kConnected);
    }

    static std::string Text(BSTR text) {
        if (text == nullptr) return "(null)";
        std::string out = vexa::platform::WideToUtf8(text);
        vexa::platform::SysFreeString(text);
        return out;
    }

    // What the library wrote into its log since the case began.
    std::string NewLog() const { return log.Text(); }
    // Its lines without the time stamp and line end; the form itself is checked elsewhere.
    std::vector<std::string> NewLogTexts() const {
        std::vector<std::string> texts;
        const std::string text = NewLog();
        for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos;
             at = end + 2) {
            texts.push_back(text.substr(at + 9, end - at - 9));
        }
        return texts;
    }
    bool LogHas(const std::string& text) const {
        for (const std::string& t : NewLogTexts()) {
            if (t == text) return true;
        }
        return false;
    }
    // The IO thread writes its lines after it has handed the answer over, and nothing tells
    // when a line reaches the log file: it is read again for a bounded time.
    bool AwaitLog(const std::string& text) const {
        const auto deadline = Clock::now() + kLimit;
        while (!LogHas(text) && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
        return LogHas(text);
    }

    Exports api;
    Notices notices;
    Gateway gateway{"ACC-42"};
    e2e::ClientLogTail log;
};

TEST_F(ClientLibraryTest, EveryExportOfTheCatalogueIsThere) {
    const auto exports = ZqL::KVX::KVXExportCatalogue();
    EXPECT_EQ(exports.size(), 197u);
    for (const ZqL::KVX::KVXExportRow& row : exports) {
        EXPECT_NE(Library::Get().Bind<void>(row.name), nullptr) << row.name;
    }
}

TEST_F(ClientLibraryTest, SessionIdAndAccountNumberTravelInTheHeads) {
    ASSERT_TRUE(gateway.Start(kScript));
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(api.CheckNetwork());
    EXPECT_EQ(Text(api.CInitConnectSession2()), "SESSION-OK");
    const json init = gateway.Last(214);
    EXPECT_EQ(init["kind"], 17);
    EXPECT_EQ(init["id"], 221);
    EXPECT_EQ(init["head"][5], "20130819");

    EXPECT_EQ(Text(api.GetServerTime()), "10:00:00");
    const json beforeLogin = gateway.Last(247);
    EXPECT_EQ(beforeLogin["head"][6], "SID-1");
    EXPECT_EQ(beforeLogin["head"][2], "");

    EXPECT_EQ(Text(api.CheckLogin("trader", "pw-secret-1", "pc-1", 0)), "LOGIN-OK");
    const json login = gateway.Last(0);
    EXPECT_EQ(login["id"], 1);
    EXPECT_EQ(login["head"][2], "trader");
    EXPECT_EQ(login["head"][5], "");
    EXPECT_EQ(login["body"][0], "trader");
    EXPECT_EQ(login["body"][1], "***");  // the simulator masks it; it did arrive
    EXPECT_EQ(login["body"][4], "pc-1");

    EXPECT_EQ(Text(api.GetServerTime()), "10:00:00");
    const json afterLogin = gateway.Last(247, 2);
    EXPECT_EQ(afterLogin["head"][2], "ACC-42");
    EXPECT_EQ(afterLogin["head"][6], "SID-1");

    // The relogin flag of the export: exactly 1 marks the request.
    for (int relogin : {1, 2}) {
        EXPECT_EQ(Text(api.CheckLogin("trader", "pw", "pc-1", relogin)), "LOGIN-OK");
        const json again = gateway.Last(0, relogin == 1 ? 2 : 3);
        EXPECT_EQ(again["head"][5], relogin == 1 ? "RELOGIN" : "");
        EXPECT_EQ(again["head"][2], "trader");
    }
}

TEST_F(ClientLibraryTest, ReconnectInitialisesAgainAndLogsInWithTheSavedLogin) {
    ASSERT_TRUE(gateway.Start(kScript));
    ASSERT_TRUE(Connect());
    EXPECT_EQ(Text(api.CInitConnectSession2()), "SESSION-OK");
    EXPECT_EQ(Text(api.CheckLogin("trader", "pw-secret-2", "pc-2", 0)), "LOGIN-OK");

    EXPECT_EQ(gateway.DropLinks(), 1);
    ASSERT_TRUE(notices.WaitFor(Notices::kDisconnected));
    EXPECT_FALSE(api.CheckNetwork());

    EXPECT_TRUE(api.ReConnectToServer());
    const json init = gateway.Last(214, 2);
    const json relogin = gateway.Last(0, 2);
    EXPECT_EQ(init["conn"], relogin["conn"]);
    EXPECT_NE(init["conn"], gateway.WithTag(0).front()["conn"]);
    EXPECT_EQ(relogin["head"][5], "RELOGIN");
    EXPECT_EQ(relogin["head"][2], "trader");
    EXPECT_EQ(relogin["head"][6], "SID-2");
    EXPECT_EQ(relogin["body"][0], "trader");
    EXPECT_EQ(relogin["body"][1], "***");
    EXPECT_EQ(relogin["body"][4], "pc-2");
    // The endpoint's notice of the open link and the reconnection's own.
    EXPECT_TRUE(notices.WaitFor(Notices::kConnected, 3));
    EXPECT_TRUE(LogHas("ReConnect"));
    EXPECT_TRUE(LogHas("CheckLogin: LOGIN-OK"));

    // With the link up it answers at once and sends nothing.
    const std::size_t sent = gateway.Records().size();
    EXPECT_TRUE(api.ReConnectToServer());
    EXPECT_EQ(gateway.Records().size(), sent);
    EXPECT_EQ(NewLog().find("pw-secret-2"), std::string::npos);
}

// The library's heartbeat on the wire; its rounds (three beats, then a pause) are shown on a test
// clock in the session's own tests, since the library keeps its own clock.
TEST_F(ClientLibraryTest, HeartbeatGoesOutOnAnIdleLink) {
    api.VEXAClientSetTestLimits(3000, 50);
    ASSERT_TRUE(gateway.Start({"100 noanswer |"}));
    ASSERT_TRUE(Connect());

    ASSERT_FALSE(gateway.Last(100, 4).is_null());
    const std::vector<json> beats = gateway.WithTag(100);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(beats[i]["kind"], 16);
        EXPECT_EQ(beats[i]["id"], 3);
    }
}

TEST_F(ClientLibraryTest, DroppedLinkGivesOneNoticeAndRequestsFailAtOnce) {
    api.VEXAClientSetTestLimits(10000, 0);
    // With an event sink no window message goes out, even with a window and a post function.
    int window = 0;
    api.SetMainFrmHWND(&window);
    api.VEXAClientSetPostMessage(&RecordPost);
    ASSERT_TRUE(gateway.Start(kScript));
    ASSERT_TRUE(Connect());

    EXPECT_EQ(gateway.DropLinks(), 1);
    ASSERT_TRUE(notices.WaitFor(Notices::kDisconnected));
    std::this_thread::sleep_for(100ms);  // a short bound: shows that no second notice follows
    EXPECT_EQ(notices.Count(Notices::kDisconnected), 1);
    EXPECT_FALSE(api.CheckNetwork());

    const std::size_t sent = gateway.Records().size();
    const auto start = Clock::now();
    BSTR time = api.GetServerTime();
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(vexa::platform::SysStringLen(time), 0u);
    vexa::platform::SysFreeString(time);
    EXPECT_EQ(api.TwoFA_CheckUserExist("trader"), nullptr);
    // Without a link check the request is built, refused by the work thread and not waited for.
    EXPECT_EQ(Text(api.CInitConnectSession()), "");
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_TRUE(LogHas("send msg err"));
    EXPECT_EQ(gateway.Records().size(), sent);

    api.CClose();
    EXPECT_EQ(notices.Count(Notices::kDisconnected), 1);
    std::lock_guard<std::mutex> guard(g_postLock);
    EXPECT_TRUE(g_posted.empty());
}

TEST_F(ClientLibraryTest, WithoutAnEventSinkTheNoticesArePostedToTheWindow) {
    int window = 0;
    api.SetMainFrmHWND(&window);
    api.VEXAClientSetPostMessage(&RecordPost);
    ASSERT_TRUE(gateway.Start(kScript));
    ASSERT_TRUE(api.Init(gateway.Address().c_str()));
    auto posted = [](std::size_t n) {
        return WaitUntil(g_postLock, g_postChanged, [n] { return g_posted.size() >= n; });
    };
    ASSERT_TRUE(posted(1));
    EXPECT_EQ(gateway.DropLinks(), 1);
    ASSERT_TRUE(posted(2));
    std::lock_guard<std::mutex> guard(g_postLock);
    ASSERT_EQ(g_posted.size(), 2u);
    EXPECT_EQ(g_posted[0].message, 0x48A5u);
    EXPECT_EQ(g_posted[1].message, 0x48A4u);
    for (const Posted& p : g_posted) {
        EXPECT_EQ(p.window, &window);
        EXPECT_EQ(p.wParam, 0u);
        EXPECT_EQ(p.lParam, 0);
    }
    EXPECT_EQ(notices.Count(Notices::kConnected), 0);
}

TEST_F(ClientLibraryTest, ConnectToServerMovesToAnotherGatewayAndInitialisesTheSession) {
    ASSERT_TRUE(gateway.Start(kScript));
    Gateway other{"ACC-42"};
    ASSERT_TRUE(other.Start({"214 | OTHER-SESSION"}));
    ASSERT_TRUE(Connect());
    EXPECT_EQ(Text(api.GetConnectAddress()), gateway.Address());

    EXPECT_EQ(Text(api.ConnectToServer(other.Address().c_str())), "OTHER-SESSION");
    EXPECT_EQ(Text(api.GetConnectAddress()), other.Address());
    EXPECT_TRUE(api.CheckNetwork());
    EXPECT_EQ(other.Last(214)["head"][5], "20130819");
    EXPECT_EQ(notices.Count(Notices::kDisconnected), 1);
    EXPECT_TRUE(notices.WaitFor(Notices::kConnected, 2));
}

TEST_F(ClientLibraryTest, LoginNoticesAnswerAPendingLogin) {
    ASSERT_TRUE(gateway.Start({"0 noanswer |"}));
    ASSERT_TRUE(Connect());
    for (const auto& [tag, text] : {std::pair{102, "X"}, std::pair{101, "SF"}}) {
        const std::size_t logins = gateway.WithTag(0).size();
        auto login = std::async(std::launch::async,
                                [&] { return Text(api.CheckLogin("trader", "pw", "pc", 0)); });
        ASSERT_FALSE(gateway.Last(0, logins + 1).is_null());
        EXPECT_EQ(gateway.Push(tag, "ignored"), 1);
        EXPECT_EQ(login.get(), text);
    }
}

TEST_F(ClientLibraryTest, ClientLogLinesAreTimeBlankTextCrLf) {
    ASSERT_TRUE(gateway.Start(kScript));
    ASSERT_TRUE(Connect());
    EXPECT_EQ(Text(api.CheckLogin("trader", "pw-secret-3", "pc", 0)), "LOGIN-OK");
    api.CClose();

    const std::string written = NewLog();
    const std::regex line("\\d\\d:[0-5]\\d:[0-5]\\d [^\r\n]*\r\n");
    std::size_t covered = 0;
    for (std::sregex_iterator it(written.begin(), written.end(), line), end; it != end; ++it) {
        EXPECT_EQ(static_cast<std::size_t>(it->position()), covered);
        covered += static_cast<std::size_t>(it->length());
    }
    EXPECT_EQ(covered, written.size());

    const std::vector<std::string> expected = {
        "PServerSideWorkThread::Open.",        gateway.Address(),
        "Connect to server for KVX Transfer:", gateway.Address(),
        "PServerSideEndpoint::OnOpen",         "client::connected ok",
        "EMsgTypeValues::Login LOGIN-OK",      "PServerSideEndpoint::OnClose"};
    const std::vector<std::string> texts = NewLogTexts();
    auto at = texts.begin();
    for (const std::string& want : expected) {
        at = std::find(at, texts.end(), want);
        EXPECT_NE(at, texts.end()) << want;
    }
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().rfind("client::disconnected:", 0), 0u);
    EXPECT_EQ(written.find("pw-secret-3"), std::string::npos);
}

// Each caller gets its own answer: the gateway echoes the request's text, and every answer is
// compared with what its caller sent and what the gateway received.
TEST_F(ClientLibraryTest, ConcurrentCallersEachGetTheirOwnAnswer) {
    ASSERT_TRUE(gateway.Start(
        {"120 echo | ENC:", "203 echo | TYPE:", "183 echo | VER:", "126 echo | PROMO:"}));
    ASSERT_TRUE(Connect());
    using Export = BSTR (*)(const char*);
    const std::vector<std::pair<Export, std::string>> exports = {{api.GetEncryptStr, "ENC:"},
                                                                 {api.GetUserType, "TYPE:"},
                                                                 {api.GetLatestVersion, "VER:"},
                                                                 {api.GetPromotion, "PROMO:"}};
    const struct {
        const char* what;
        int threads;
        bool sameExport;
    } cases[] = {{"two threads, same export", 2, true},
                 {"two threads, different exports", 2, false},
                 {"eight threads, same export", 8, true},
                 {"eight threads, different exports", 8, false}};
    constexpr int kCallsPerThread = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = gateway.Count();
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < c.threads; ++t) {
            threads.emplace_back([&, t] {
                const auto& [call, prefix] = exports[c.sameExport ? 0 : t % exports.size()];
                for (int i = 0; i < kCallsPerThread; ++i) {
                    const std::string arg = "caller" + std::to_string(t) + "-" + std::to_string(i);
                    if (Text(call(arg.c_str())) != prefix + arg) ++wrong;
                }
            });
        }
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(wrong.load(), 0);
        // The gateway received each request once.
        const std::size_t sent = static_cast<std::size_t>(c.threads * kCallsPerThread);
        ASSERT_FALSE(gateway.Await(before + sent - 1).is_null());
        std::set<std::string> received;
        const std::vector<json> records = gateway.Records();
        for (std::size_t i = before; i < records.size(); ++i) {
            received.insert(records[i]["body"][0].get<std::string>());
        }
        EXPECT_EQ(received.size(), sent);
        EXPECT_EQ(records.size(), before + sent);
    }
}

TEST_F(ClientLibraryTest, ALateAnswerIsNotGivenToTheNextCaller) {
    api.VEXAClientSetTestLimits(300, 0);
    ASSERT_TRUE(gateway.Start({"247 noanswer |"}));
    ASSERT_TRUE(Connect());
    EXPECT_EQ(Text(api.GetServerTime()), "");  // gave up: the gateway has not answered
    ASSERT_FALSE(gateway.Last(247, 1).is_null());

    api.VEXAClientSetTestLimits(5000, 0);
    auto next = std::async(std::launch::async, [&] { return Text(api.GetServerTime()); });
    // The first call's answer comes late; the next call's request waits for it (and it is
    // dropped) before it goes out.
    EXPECT_EQ(gateway.Push(247, "late answer"), 1);
    ASSERT_FALSE(gateway.Last(247, 2).is_null());
    EXPECT_EQ(gateway.Push(247, "own answer"), 1);
    EXPECT_EQ(next.get(), "own answer");
}

// An empty text is the gateway's own answer (an empty list) or no answer at all; the library
// tells them apart for the thread that called. The wait for an answer comes from the settings.
TEST_F(ClientLibraryTest, AnEmptyAnswerIsToldApartFromNoAnswer) {
    Library::Get().WriteSettings("[Client]\nAnswerWaitMs=400\n");
    api.VEXAClientSetTestLimits(20000, 0);
    ASSERT_TRUE(gateway.Start({"247 | ", "183 noanswer |", "214 | SESSION-OK"}));
    ASSERT_TRUE(Connect());
    EXPECT_EQ(Text(api.CInitConnectSession2()), "SESSION-OK");
    EXPECT_TRUE(api.VEXAClientLastCallAnswered());

    EXPECT_EQ(Text(api.GetServerTime()), "");  // answered, with an empty text
    EXPECT_TRUE(api.VEXAClientLastCallAnswered());

    // Silent: given up after the 400 ms of the settings, not the 20 s of the test limit.
    auto silent = std::async(std::launch::async, [&] {
        const std::string text = Text(api.GetLatestVersion(""));
        return std::make_pair(text, api.VEXAClientLastCallAnswered());
    });
    ASSERT_EQ(silent.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(silent.get(), std::make_pair(std::string(), false));
    // The flag is the calling thread's own.
    EXPECT_TRUE(api.VEXAClientLastCallAnswered());

    // No link: no answer.
    EXPECT_EQ(gateway.DropLinks(), 1);
    ASSERT_TRUE(notices.WaitFor(Notices::kDisconnected));
    EXPECT_EQ(Text(api.GetServerTime()), "");
    EXPECT_FALSE(api.VEXAClientLastCallAnswered());
}

TEST_F(ClientLibraryTest, AnExportCalledFromTheConnectedNoticeReturnsAtOnce) {
    api.VEXAClientSetTestLimits(10000, 0);
    ASSERT_TRUE(gateway.Start(kScript));
    std::promise<std::pair<std::string, Clock::duration>> inside;
    notices.onConnected = [&] {
        notices.onConnected = nullptr;
        const auto start = Clock::now();
        const std::string session = Text(api.CInitConnectSession2());
        inside.set_value({session + "|" + Text(api.GetServerTime()), Clock::now() - start});
    };
    ASSERT_TRUE(api.InitWithEvent(gateway.Address().c_str(), &notices));
    auto result = inside.get_future();
    ASSERT_EQ(result.wait_for(kLimit), std::future_status::ready);
    const auto [text, took] = result.get();
    EXPECT_EQ(text, "SESSION-OK|10:00:00");
    EXPECT_LT(took, 5s);  // far below the 10 s wait limit it would otherwise run into
}

// A host that sees the link up and calls at once finds the session ready.
TEST_F(ClientLibraryTest, CheckNetworkReportsTheLinkOnlyOnceTheSessionIsReady) {
    ASSERT_TRUE(gateway.Start(kScript));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(api.Init(gateway.Address().c_str()));
        const auto deadline = Clock::now() + kLimit;
        while (!api.CheckNetwork() && Clock::now() < deadline) std::this_thread::yield();
        ASSERT_TRUE(api.CheckNetwork());
        EXPECT_EQ(Text(api.CInitConnectSession2()), "SESSION-OK");
        api.CClose();
    }
}

TEST_F(ClientLibraryTest, AForcedLogoutIsClearedByALaterLogin) {
    ASSERT_TRUE(gateway.Start(kScript));
    ASSERT_TRUE(Connect());
    EXPECT_EQ(Text(api.CheckLogin("trader", "pw-secret-5", "pc", 0)), "LOGIN-OK");
    EXPECT_EQ(gateway.Push(5, "bye"), 1);
    ASSERT_TRUE(notices.WaitFor(Notices::kForcedLogout));
    EXPECT_EQ(gateway.DropLinks(), 1);
    ASSERT_TRUE(notices.WaitFor(Notices::kDisconnected));
    EXPECT_FALSE(api.ReConnectToServer());

    // A fresh start and a login the gateway answers lift the bar.
    api.CClose();
    ASSERT_TRUE(api.InitWithEvent(gateway.Address().c_str(), &notices));
    ASSERT_TRUE(notices.WaitFor(Notices::kConnected, 2));
    EXPECT_EQ(Text(api.CheckLogin("trader", "pw-secret-5", "pc", 0)), "LOGIN-OK");
    EXPECT_EQ(gateway.DropLinks(), 1);
    ASSERT_TRUE(notices.WaitFor(Notices::kDisconnected, 2));
    EXPECT_TRUE(api.ReConnectToServer());
    EXPECT_EQ(gateway.Last(0, 3)["head"][5], "RELOGIN");
}

TEST_F(ClientLibraryTest, AReconnectWithoutASavedLoginFailsAndSendsNothing) {
    ASSERT_TRUE(gateway.Start(kScript));
    ASSERT_TRUE(Connect());
    EXPECT_EQ(Text(api.CheckLogin("trader", "pw-secret-6", "pc", 0)), "LOGIN-OK");
    api.CClose();  // wipes the saved login
    ASSERT_TRUE(api.InitWithEvent(gateway.Address().c_str(), &notices));
    ASSERT_TRUE(notices.WaitFor(Notices::kConnected, 2));
    EXPECT_EQ(gateway.DropLinks(), 1);
    ASSERT_TRUE(notices.WaitFor(Notices::kDisconnected, 2));
    const std::size_t sent = gateway.Count();
    EXPECT_FALSE(api.ReConnectToServer());
    EXPECT_EQ(gateway.Count(), sent);
    EXPECT_FALSE(api.CheckNetwork());
}

// A gateway that takes no connection (a listener whose queue is full drops the handshake) is
// given up after the connect time-out of the settings file, not after the call's wait.
TEST_F(ClientLibraryTest, AConnectionAttemptEndsAtItsTimeOut) {
    Library::Get().WriteSettings("[client]\n  connecttimeout = 1 \n");
    api.VEXAClientSetTestLimits(20000, 0);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // Fill the accept queue: later handshakes are dropped, never answered.
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    // The queue (one entry with a backlog of 0) is full once the first filler is connected.
    pollfd first{fillers[0], POLLOUT, 0};
    ASSERT_EQ(::poll(&first, 1, 5000), 1);
    const std::string target = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    const auto start = Clock::now();
    EXPECT_EQ(Text(api.ConnectToServer(target.c_str())), "");
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 10s);
    EXPECT_FALSE(api.CheckNetwork());
    EXPECT_TRUE(LogHas("client::connected failed"));
    for (int fd : fillers) ::close(fd);
    ::close(listener);
}

// A gateway that stops answering altogether is declared dead after the silent rounds of the
// settings file.
TEST_F(ClientLibraryTest, ASilentGatewayIsDeclaredDead) {
    Library::Get().WriteSettings("[Client]\nDeadLinkHeartbeats=4\n");
    api.VEXAClientSetTestLimits(3000, 100);
    ASSERT_TRUE(gateway.Start({"100 noanswer |"}));
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(notices.WaitFor(Notices::kDisconnected));
    EXPECT_FALSE(api.CheckNetwork());
    EXPECT_EQ(gateway.WithTag(100).size(), 3u);  // three heartbeats went out in vain first
    EXPECT_TRUE(AwaitLog("client::no data from the server, link closed"));
}

// With TLS switched on in the settings file the link runs over TLS, the gateway's certificate
// verified against the CA file of the settings.
TEST_F(ClientLibraryTest, TheLinkRunsOverTlsWhenTheSettingsAskForIt) {
    const auto& files = ZqL::IO::test::TestCertificates::Get();
    ASSERT_TRUE(files.Ok());
    Library::Get().WriteSettings("[Client]\nTLS=1\nCAFile=" + files.caFile + "\n");
    ASSERT_TRUE(gateway.Start(kScript, files.serverFile));
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(api.CheckNetwork());
    EXPECT_EQ(Text(api.CInitConnectSession2()), "SESSION-OK");
    EXPECT_EQ(Text(api.CheckLogin("trader", "pw-over-tls", "pc-1", 0)), "LOGIN-OK");
    const json login = gateway.Last(0);
    EXPECT_EQ(login["body"][0], "trader");
    EXPECT_EQ(login["body"][1], "***");
    EXPECT_EQ(Text(api.GetServerTime()), "10:00:00");
    EXPECT_EQ(gateway.Last(247)["head"][2], "ACC-42");
}

// A gateway whose certificate does not verify never gets a request: an unknown authority, a
// certificate for another host, a gateway without TLS, a CA file that does not load.
TEST_F(ClientLibraryTest, ATlsLinkRefusesAGatewayItCannotVerify) {
    const auto& files = ZqL::IO::test::TestCertificates::Get();
    ASSERT_TRUE(files.Ok());
    struct Case {
        const char* what;
        std::string caFile;
        std::string gatewayPem;  // empty: a plain TCP gateway
        std::string logLine;
    };
    const Case cases[] = {
        {"unknown authority", files.otherCaFile, files.serverFile, "client::connected failed"},
        {"other host", files.caFile, files.wrongHostFile, "client::connected failed"},
        {"plain gateway", files.caFile, "", "client::connected failed"},
        {"CA file missing", files.missingFile, files.serverFile,
         "TLS: cannot load the CA file " + files.missingFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.Mark();
        // A gateway without TLS reads the handshake as a frame that never completes: the
        // connection attempt's limit ends it.
        Library::Get().WriteSettings("[Client]\nTLS=1\nConnectTimeout=1\nCAFile=" + c.caFile +
                                     "\n");
        Gateway refusing{"ACC-42"};
        ASSERT_TRUE(refusing.Start(kScript, c.gatewayPem));
        api.InitWithEvent(refusing.Address().c_str(), &notices);
        EXPECT_TRUE(AwaitLog(c.logLine));
        EXPECT_FALSE(api.CheckNetwork());
        EXPECT_EQ(refusing.Count(), 0u);
        api.CClose();
    }
    EXPECT_EQ(notices.Count(Notices::kConnected), 0);
}

TEST_F(ClientLibraryTest, GatewayTextCannotForgeLogLines) {
    ASSERT_TRUE(gateway.Start({"0 noanswer |"}));
    ASSERT_TRUE(Connect());
    auto login = std::async(std::launch::async,
                            [&] { return Text(api.CheckLogin("trader", "pw", "pc", 0)); });
    ASSERT_FALSE(gateway.Last(0).is_null());
    EXPECT_EQ(gateway.Push(0, "OK\r\n09:00:00 forged line\x01 end"), 1);
    EXPECT_EQ(login.get(), "OK\r\n09:00:00 forged line\x01 end");
    EXPECT_TRUE(AwaitLog("EMsgTypeValues::Login OK\\x0D\\x0A09:00:00 forged line\\x01 end"));
    EXPECT_FALSE(LogHas("09:00:00 forged line"));
}

TEST_F(ClientLibraryTest, TheShippedLibraryHasNoTestHook) {
    ZqL::ZqDynamicLib shipped;
    ASSERT_TRUE(shipped.Load((Library::Get().Dir() / ".." / "libVEXAClient.so").c_str()));
    EXPECT_EQ(shipped.GetSymbol("VEXAClientSetTestLimits"), nullptr);
    EXPECT_NE(shipped.GetSymbol("VEXAClientSetPostMessage"), nullptr);
    EXPECT_NE(shipped.GetSymbol("GetServerTime"), nullptr);
}

// A host that ends without CClose: the library's session closes its link while the process's
// statics go, cleanly under the sanitizers. Run in a child whose error output is checked.
TEST_F(ClientLibraryTest, AnExitWithoutCloseIsClean) {
    // The gateway is a process of its own, so that the child leaves nothing of it behind.
    session_test::GatewayProcess process;
    ASSERT_TRUE(process.Start((Library::Get().Dir() / ".." / "vexa-gatewaysim").string(),
                              (Library::Get().Dir() / "VEXAServerProtocol.mdl").string(),
                              (Library::Get().Dir() / ".." / "GatewaySimReplies.txt").string()));
    const std::string address = "127.0.0.1:" + std::to_string(process.Port());
    const fs::path errors = Library::Get().Dir() / "exit-without-close.err";
    fs::remove(errors);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) ::dup2(fd, STDERR_FILENO);
        ::alarm(30);
        static Notices childNotices;
        if (!api.InitWithEvent(address.c_str(), &childNotices)) std::_Exit(3);
        if (!childNotices.WaitFor(Notices::kConnected)) std::_Exit(4);
        if (Text(api.GetServerTime()).empty()) std::_Exit(5);
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(WIFEXITED(status)) << text.str();
    EXPECT_EQ(WEXITSTATUS(status), 0) << text.str();
    EXPECT_EQ(text.str().find("runtime error"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("Sanitizer"), std::string::npos) << text.str();
}

// Last: the latch holds for the rest of the process.
TEST_F(ClientLibraryTest, UnsolicitedTagFiveLatchesTheForcedLogout) {
    ASSERT_TRUE(gateway.Start(kScript));
    ASSERT_TRUE(Connect());
    EXPECT_EQ(gateway.Push(5, "bye"), 1);
    ASSERT_TRUE(notices.WaitFor(Notices::kForcedLogout));
    EXPECT_TRUE(api.CheckNetwork());  // the link stays as it is

    EXPECT_EQ(gateway.DropLinks(), 1);
    ASSERT_TRUE(notices.WaitFor(Notices::kDisconnected));
    const std::size_t sent = gateway.Records().size();
    EXPECT_FALSE(api.ReConnectToServer());
    EXPECT_TRUE(gateway.NoOpenLinks());
    EXPECT_EQ(gateway.Records().size(), sent);
    EXPECT_FALSE(LogHas("ReConnect"));
}

}  // namespace
