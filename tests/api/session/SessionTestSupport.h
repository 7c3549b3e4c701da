/*
 * Lets a test drive a session manager from both ends: it scripts the answers of a fake client
 * library, sends a record in, then reads which library calls were made and which events reached
 * the host. Events pass from the session through the notification queue and its processor to a
 * host that stores them as text lines. Reading the events or the calls also empties them, so a
 * check sees only what happened since the last reading. The session has to load the library before
 * the fake's control functions can be looked up, and a test has to connect before it logs in.
 */
#pragma once
// A session manager bound to the fake client library, with a real reference store, trading
// data manager and notification queue delivering to a host that writes each event as one line.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/boot/BootInfo.h"
#include "api/entities/ContractImpl.h"
#include "api/entities/OrderDetailImpl.h"
#include "api/entities/SingleOrderImpl.h"
#include "api/include/AgentEvent.h"
#include "api/reference/ReferenceStore.h"
#include "api/reference/messaging/NotifyProcessor.h"
#include "api/session/SessionManager.h"
#include "api/trading/AssetsManager.h"
#include "api/util/Folders.h"
#include "platform/TextCodec.h"
#include "tests/api/binding/FakeClientLibrary.h"
#include "tests/api/diagnostics/LogCapture.h"

namespace dorvane::vexa::api::test {

// A missing text, a null pointer and an empty text all come out as an empty string, so an event
// line cannot tell them apart.
inline std::string Narrow(OptionalText text) {
    return text.HasValue() && text.value != nullptr ? ::vexa::platform::WideToUtf8(text.value)
                                                    : std::string();
}

// Each event as one line: "<what> <fields separated by |>".
class LineHost final : public AgentEvent {
public:
    // The flags print as 0 or 1: "state 1|0" is online and not forced, "state 0|1" is a forced
    // logout.
    void onGatewayState(bool online, bool forced) override {
        Add("state " + std::to_string(online) + "|" + std::to_string(forced));
    }
    void onReloginRefused(const wchar_t* answer) override {
        Add("relogin refused " + Narrow(PresentValue(answer)));
    }
    void onLoadProgress(std::int32_t stage) override { Add("progress " + std::to_string(stage)); }
    void onLoginResult(const qmx::ZqSharedPtrT<frontend::UserLoginResult>& r) override {
        Add("login " + Narrow(r->getCode()) + "|" + Narrow(r->getMessage()) + "|" +
            Narrow(r->getExtra()));
    }
    void onPasswordChangeResult(
        const qmx::ZqSharedPtrT<frontend::PasswordChangeResult>& r) override {
        Add("password " + Narrow(r->getCode()) + "|" + Narrow(r->getMessage()));
    }
    // "orders 1" announces the local list and "orders 0" the foreign one.
    void onOrderListReady(bool local) override { Add("orders " + std::to_string(local)); }
    // The fields are success, request kind, stop order and code, so "placed 0|2|1|-2147483648" is
    // a failed stop order of request kind 2 whose code is the smallest 32-bit integer.
    void onOrderPlaced(const qmx::ZqSharedPtrT<frontend::OrderPlacedResult>& r) override {
        Add("placed " + std::to_string(r->getSuccess().value) + "|" +
            std::to_string(r->getRequestKind().value) + "|" +
            std::to_string(r->getStopOrder().value) + "|" + std::to_string(r->getCode().value));
    }
    void onPositionResult(const qmx::ZqSharedPtrT<frontend::PositionQueryResult>& r) override {
        Add("positions " + Narrow(r->getAccount()) + "|" + std::to_string(r->getCookie()) + "|" +
            std::to_string(r->getSuccess().value) + "|" + std::to_string(r->count()));
    }
    void onBalanceResult(const qmx::ZqSharedPtrT<frontend::BalanceQueryResult>& r) override {
        Add("balances " + Narrow(r->getAccount()) + "|" + std::to_string(r->getCookie()) + "|" +
            std::to_string(r->getSuccess().value) + "|" + std::to_string(r->count()));
    }
    void onSMSSendResult(const qmx::ZqSharedPtrT<frontend::SMSSendResult>& r) override {
        Add("sms " + Narrow(r->getText()) + "|" + std::to_string(r->getSuccess()));
    }
    void onRollTradeInfo(const qmx::ZqSharedPtrT<frontend::RollTradeInfoResult>& r) override {
        Add("roll " + Narrow(r->getQueryText()) + "|" + std::to_string(r->count()));
    }
    void onPositionEvalResult(const qmx::ZqSharedPtrT<frontend::PositionEvalResult>& r) override {
        // A stream prints a floating-point zero as 0, where std::to_string would give 0.000000.
        // The expected line "eval 77|0" depends on this.
        std::ostringstream margin;
        margin << r->getMargin().value;
        Add("eval " + std::to_string(r->getCookie()) + "|" + margin.str());
    }
    void onServerTimeResult(const qmx::ZqSharedPtrT<frontend::QueryServerTimeResult>& r) override {
        SYSTEMTIME time;
        std::string text = "none";
        // The time is read only when getTime() returns 0; otherwise the structure may be unset and
        // the line says none.
        if (r->getTime(&time) == 0) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", time.wYear,
                          time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
            text = buffer;
        }
        Add("time " + std::to_string(r->getCookie()) + "|" + text);
    }
    void onMarginCallListResult(
        const qmx::ZqSharedPtrT<frontend::GetMarginCallList_WithNetOptValueResult>& r) override {
        Add("margincalls " + std::to_string(r->getCookie()) + "|" +
            std::to_string(r->getSuccess().value) + "|" + std::to_string(r->count()));
    }
    void onStopOrderResult(const qmx::ZqSharedPtrT<frontend::StopOrderQueryResult>& r) override {
        Add("stoporders " + std::to_string(r->getCookie()) + "|" + Narrow(r->getQueryText()) + "|" +
            std::to_string(r->getSuccess().value) + "|" + std::to_string(r->count()));
    }

    // Hands the lines over and leaves an empty list behind, so a line is returned once.
    std::vector<std::string> Take() {
        std::lock_guard lock(m_lock);
        return std::exchange(m_lines, {});
    }
    // Waits until at least `count` lines are held; false on time-out.
    bool WaitFor(std::size_t count) {
        // The count covers lines held since the last Take(), and waiting does not remove them. The
        // condition is tested before sleeping, so lines that arrived earlier count and a spurious
        // wake-up does no harm.
        std::unique_lock lock(m_lock);
        return m_arrived.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return m_lines.size() >= count; });
    }

private:
    void Add(std::string line) {
        {
            // The inner block releases the lock before the notification, so a woken waiter need
            // not block on it again.
            std::lock_guard lock(m_lock);
            m_lines.push_back(std::move(line));
        }
        m_arrived.notify_all();
    }
    // Guards m_lines, which the delivery of events fills while the test waits on it or takes from
    // it.
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<std::string> m_lines;
};

// Gives a path in the module's own folder. The session and FakeControl both use it, so they name
// the same library file.
inline std::wstring Beside(const wchar_t* file) {
    return GetModuleFolder() + file;
}

// The fake's control functions, from the copy the binding loaded.
struct FakeControl {
    FakeControl() {
        // RTLD_NOLOAD returns a handle only if the library is already in the process, so this must
        // run after the session's initialize(). If it fails, the pointers stay null and Build()
        // reports it.
        handle = ::dlopen(::vexa::platform::WideToUtf8(Beside(L"libVEXAClientFake.so")).c_str(),
                          RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr) return;
        script = reinterpret_cast<FakeClientScriptFn>(::dlsym(handle, "FakeClientScript"));
        reset = reinterpret_cast<FakeClientResetFn>(::dlsym(handle, "FakeClientReset"));
        callLog = reinterpret_cast<FakeClientCallLogFn>(::dlsym(handle, "FakeClientCallLog"));
        hook = reinterpret_cast<FakeClientHookFn>(::dlsym(handle, "FakeClientHook"));
        silent = reinterpret_cast<FakeClientSilentFn>(::dlsym(handle, "FakeClientSilent"));
        // Clears the answers and calls that an earlier session or test left in the library, which
        // keeps its state while it stays loaded.
        reset();
    }
    ~FakeControl() {
        // A successful dlopen adds a reference even with RTLD_NOLOAD, so it has to be given back.
        if (handle != nullptr) ::dlclose(handle);
    }
    // A copy would close the same handle a second time.
    FakeControl(const FakeControl&) = delete;
    FakeControl& operator=(const FakeControl&) = delete;
    void* handle = nullptr;
    FakeClientScriptFn script = nullptr;
    FakeClientResetFn reset = nullptr;
    FakeClientCallLogFn callLog = nullptr;
    FakeClientHookFn hook = nullptr;
    FakeClientSilentFn silent = nullptr;
};

class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_notify->Start(0, false));
        Build(false);
    }
    // The session goes first, while the queue it posts to is still running.
    void TearDown() override {
        m_session.reset();
        m_notify->Stop(false);
    }

    // Can be called again in a test to get a session with other settings. The fake is then reset
    // but m_answers is kept, so earlier answers return at the next ForgetCalls().
    void Build(bool skipForeignOptions, BootInfo* boot = nullptr) {
        // Destroys the old session before the new one is made, so the two do not exist at the same
        // time.
        m_session.reset();
        m_session = std::make_unique<SessionManager>(
            boot != nullptr ? boot : &m_boot, &m_log.logger, &m_store, m_notify, m_assets,
            [this](const std::string& folder) { m_folders.push_back(folder); }, skipForeignOptions);
        ASSERT_EQ(m_session->initialize(Beside(L"libVEXAClientFake.so")), 0);
        m_fake = std::make_unique<FakeControl>();
        ASSERT_NE(m_fake->script, nullptr);
    }

    // Every event posted so far, in order (the notification queue is drained first).
    std::vector<std::string> Events() {
        // Stopping delivers what is still queued, and the restart below lets the test go on
        // posting. The restart is checked with EXPECT because ASSERT cannot be used in a function
        // that returns a value.
        m_notify->Stop(false);
        EXPECT_TRUE(m_notify->Start(0, false));
        return m_host.Take();
    }
    // The client library calls so far, one per line; forgets them.
    std::vector<std::string> Calls() {
        std::vector<std::string> lines;
        // Copies the log text into the stream before ForgetCalls() resets the fake that supplied
        // it.
        std::istringstream in(m_fake->callLog());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ForgetCalls();
        return lines;
    }
    // The names of the calls only.
    std::vector<std::string> CallNames() {
        std::vector<std::string> names;
        // Cuts at the first bracket, so "InitWithEvent(|ptr)" becomes "InitWithEvent".
        for (const std::string& line : Calls()) names.push_back(line.substr(0, line.find('(')));
        return names;
    }
    // Resetting the fake drops its scripted answers along with the calls, so both kinds of setting
    // are applied again. Answers go in the order they were scripted, leaving the latest for a name
    // last; silence follows, because a silenced export may still have an older answer in
    // m_answers.
    void ForgetCalls() {
        const auto answers = m_answers;
        m_fake->reset();
        for (const auto& [name, answer] : answers) m_fake->script(name.c_str(), answer.c_str());
        for (const std::string& name : m_silent) m_fake->silent(name.c_str());
    }
    void Script(const std::string& name, const std::string& answer) {
        m_answers.emplace_back(name, answer);
        // Ends an earlier Silent() for this export; otherwise the next ForgetCalls() would silence
        // it again.
        m_silent.erase(name);
        m_fake->script(name.c_str(), answer.c_str());
    }
    // The export gets no answer from the gateway (time-out, lost link) until scripted again.
    void Silent(const std::string& name) {
        m_silent.insert(name);
        m_fake->silent(name.c_str());
    }
    // Calls the session directly and not through stateHandler(), so there is no state queue to
    // wait for. The session id is scripted first because the change to online asks for it.
    void Connect() {
        Script("CInitConnectSession2", "SESSION-1");
        m_session->onGatewayState(std::make_shared<entity::GatewayStateMessage>(true, false));
        Events();
        ForgetCalls();
        Calls();
    }
    void Dispatch(std::shared_ptr<SessionMessage> message) { m_session->dispatch(message); }

    // Logs in USER with the answers of an accepted login.
    void LogIn(const std::wstring& user = L"ABCDEFGHIJKL") {
        Script("isFirstLogin_new", "F");
        Script("CheckLogin", "P");
        Script("TwoFA_CheckUserExist", "Pass");
        Script("GetUserType", "1;T");
        ASSERT_TRUE(m_session->doUserLogin(
            SessionMessage::UserLoginRequest(user, L"secret", L"SG", L"127.0.0.1:1883", false)));
        Events();
        Calls();
    }

    // Declaration order matters from here on: the processor points to the host, the queue to the
    // processor, and the trading data manager uses the log, store and queue, so each is built
    // after what it needs.
    LogCapture m_log;
    LineHost m_host;
    NotifyProcessor m_processor{&m_host};
    std::shared_ptr<NotifyQueue> m_notify = std::make_shared<NotifyQueue>(&m_processor);
    ReferenceStore m_store;
    std::shared_ptr<AssetsManager> m_assets =
        std::make_shared<AssetsManager>(&m_log.logger, m_store, m_notify);
    BootInfo m_boot{BootSettings{}};
    // Collects the folders passed to the session's callback. Neither Events() nor Calls() clears
    // it.
    std::vector<std::string> m_folders;
    std::vector<std::pair<std::string, std::string>> m_answers;
    std::set<std::string> m_silent;
    std::unique_ptr<FakeControl> m_fake;
    // Declared last and so destroyed first, before the objects it was given.
    std::unique_ptr<SessionManager> m_session;
};

// A contract record of the local market (commodity marked local) or a foreign one.
inline qmx::ZqSharedPtrT<IContract> MakeContract(const std::wstring& code, char type, bool local,
                                                 std::int32_t month = 12,
                                                 std::int32_t year = 2026) {
    // The local flag and the exchange code sit on the commodity, not on the contract record, so
    // the commodity has to be attached before Create() is called.
    auto commodity = std::make_shared<entity::CommodityInfo>();
    commodity->local = local;
    commodity->exchangeCode = local ? L"HKFE" : L"CME";
    auto record = std::make_shared<entity::ContractInfo>();
    record->code = code;
    record->type = type;
    // The defaults, month 12 of 2026, fit codes such as HSIZ6 and CLZ26, where Z stands for
    // December and 6 for the year. Pass both values for a code with another expiry.
    record->month = month;
    record->year = year;
    record->commodity = commodity;
    return frontend::ContractImpl::Create(record);
}

}  // namespace dorvane::vexa::api::test
