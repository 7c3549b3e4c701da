/*
 * Replaces the time, the account and contract data, and the windows around the code under test, so
 * a test can run without waiting. A test fills the public fields, runs the code, then reads back
 * the recorded calls, log lines and windows. Contract and Account build the rows that go into the
 * picker source. The idle host can point back at the supervisor it serves, and must be given that
 * pointer by the test.
 */
#pragma once
// What the tests of the pickers, boxes, server clock and idle supervision share: a clock the
// test sets, a recording picker source, a recording idle host and window factory.
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Fakes.h"
#include "gui/services/dialogs/IdleSupervisor.h"
#include "gui/services/dialogs/PickerSource.h"
#include "tests/foundation/FixedDateClock.h"

namespace vexa_test {

// Steady milliseconds and a wall-clock time that the test moves separately.
class TestClock final : public vexa::platform::Clock {
public:
    // SetClock hands back the clock it replaces, and the destructor reinstalls it. Nested clocks
    // must therefore end in reverse order of creation.
    TestClock() : previous_(vexa::platform::SetClock(this)) {}
    ~TestClock() override { vexa::platform::SetClock(previous_); }
    std::uint64_t SteadyMilliseconds() override { return steadyMs.load(); }
    std::chrono::system_clock::time_point Now() override { return wall; }
    // The wall clock at a local date and time.
    void SetLocal(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
        // Moves the wall time only; steadyMs stays, so a change of date adds no elapsed time.
        wall = LocalTimePoint(year, month, day, hour, minute, second);
    }
    // Moves both times together: 60 seconds takes steadyMs from 5'000'000 to 5'060'000 and the
    // wall clock on by one minute.
    void AdvanceSeconds(std::uint64_t seconds) {
        steadyMs += seconds * 1000;
        wall += std::chrono::seconds(seconds);
    }
    std::atomic<std::uint64_t> steadyMs{5'000'000};
    std::chrono::system_clock::time_point wall{};

private:
    vexa::platform::Clock* previous_;
};

inline std::shared_ptr<FakeContract> Contract(const std::wstring& code) {
    auto contract = std::make_shared<FakeContract>();
    contract->code = code;
    return contract;
}

// All five arguments share one type, so a swapped pair still compiles.
inline std::shared_ptr<FakeAccount> Account(const std::wstring& id, const std::wstring& foreign,
                                            const std::wstring& name, const std::wstring& ae,
                                            const std::wstring& status) {
    auto account = std::make_shared<FakeAccount>();
    account->id = id;
    account->foreignId = foreign;
    account->name = name;
    account->aeCode = ae;
    account->status = status;
    return account;
}

// Answers from lists the test fills and records every query as a line.
struct RecordingPickerSource : PickerSource {
    PickerAccountRows accounts;
    int accountsResult = 0;
    ContractRows localContracts;
    int localResult = 0;
    std::vector<std::wstring> markets;
    std::map<std::wstring, ContractRows> futures;  // by market; a missing market fails
    std::vector<std::wstring> calls;

    int getLocalAccounts(PickerAccountRows& out) override {
        // A failure returns before out is written, so the caller's rows stay as they were.
        if (accountsResult != 0) return accountsResult;
        out = accounts;
        return 0;
    }
    int queryLocalContracts(int year, int month, wchar_t type, const std::wstring& product,
                            const std::wstring& series, ContractRows& out) override {
        // Recorded before the result is chosen, so failed queries show too. December 2025, type F,
        // product HSI and no series give "local 2025 12 F [HSI] []". The arguments do not filter
        // localContracts.
        calls.push_back(L"local " + std::to_wstring(year) + L" " + std::to_wstring(month) + L" " +
                        std::wstring(1, type) + L" [" + product + L"] [" + series + L"]");
        if (localResult != 0) return localResult;
        out = localContracts;
        return 0;
    }
    // Adds no line to calls, nor does getLocalAccounts; only contract queries appear there.
    int getForeignMarkets(std::vector<std::wstring>& codes) override {
        codes = markets;
        return 0;
    }
    int getFuturesOfMarket(const std::wstring& market, ContractRows& out) override {
        calls.push_back(L"futures " + market);
        auto it = futures.find(market);
        if (it == futures.end()) return kResultNotFound;
        out = it->second;
        return 0;
    }
};

// Records what the supervision asks of the controller.
struct RecordingIdleHost : IdleHost {
    std::vector<std::wstring> log;  // "category|function|text"
    int timeoutSeconds = 60;
    std::vector<bool> shows;
    int closes = 0;
    bool exitFlagAtClose = false;
    std::wstring password = L"Secret1";
    IdleSupervisor* supervisor = nullptr;

    void logLine(const std::wstring& category, const std::wstring& function,
                 const std::wstring& text) override {
        log.push_back(category + L"|" + function + L"|" + text);
    }
    int activeTimeoutSeconds() override { return timeoutSeconds; }
    void showProgramWindows(bool show) override { shows.push_back(show); }
    WindowHandle mainFrameHandle() override { return 0x2a; }
    Rect mainFrameRect() override { return Rect{10, 20, 1200, 970}; }
    // Compares exactly, so "secret1" is refused for "Secret1".
    bool verifyLoginPassword(std::wstring_view typed) override { return typed == password; }
    void closeMainFrame() override {
        ++closes;
        // Read during the call, since the flag's value at the moment of closing is what counts;
        // without a supervisor it records false.
        exitFlagAtClose = supervisor && supervisor->isExitWithoutPrompt();
    }
    bool logged(const std::wstring& line) const {
        for (const std::wstring& l : log)
            if (l == line) return true;
        return false;
    }
};

struct RecordedIdleWindow : IdleWindow {
    std::wstring kind;
    int shows = 0;
    bool released = false;
    void showWindow() override { ++shows; }
    // Only marks the release; the factory still owns the object, so a test can inspect it
    // afterwards.
    void releaseWindow() override { released = true; }
};

struct RecordingIdleWindows : IdleWindowFactory {
    // Holding pointers keeps each window's address valid while the vector grows.
    std::vector<std::unique_ptr<RecordedIdleWindow>> made;
    IdleWindow* createPrompt(IdleSupervisor&) override { return make(L"prompt"); }
    IdleWindow* createLock(IdleSupervisor&) override { return make(L"lock"); }
    RecordedIdleWindow* make(const std::wstring& kind) {
        made.push_back(std::make_unique<RecordedIdleWindow>());
        made.back()->kind = kind;
        return made.back().get();
    }
    // The newest window, even if already released; null before the first.
    RecordedIdleWindow* last() { return made.empty() ? nullptr : made.back().get(); }
};

}  // namespace vexa_test
