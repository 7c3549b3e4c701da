/*
 * Lets tests follow work on other threads without fixed sleeps. Handlers and loggers add lines to
 * a Journal, the test blocks until the line it needs has arrived, and a Gate holds a handler in
 * place while the test sets up the next step. A JournalLoggerSource passed to MakeFoundation
 * supplies loggers whose text takes the same path into the journal. Loggers and source keep a
 * plain pointer to it, so the journal must outlive them.
 */
#pragma once
// Shared by the host facility tests: a foundation, waits with time-outs, a
// clock the test moves by hand, and a log that records lines in order.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "framework/Foundation.h"
#include "framework/ILogger.h"
#include "framework/ZqSharedPtr.h"
#include "platform/Clock.h"

namespace qmx::test {

// An upper bound, not a delay: a wait ends as soon as its condition holds, so the full time passes
// only when something fails to happen.
inline constexpr auto kWaitLimit = std::chrono::seconds(10);

// Things that happen on other threads, recorded in order; waits are bounded.
class Journal {
public:
    void Add(std::string line) {
        {
            // The inner scope releases the lock before the notification, so a woken waiter can
            // take it at once.
            std::lock_guard lock(m_lock);
            m_lines.push_back(std::move(line));
        }
        m_changed.notify_all();
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(m_lock);
        // Returns a copy, which the caller can read without the lock while other threads go on
        // adding.
        return m_lines;
    }
    std::size_t Count(const std::string& line) {
        std::lock_guard lock(m_lock);
        std::size_t n = 0;
        for (const auto& l : m_lines) n += l == line ? 1 : 0;
        return n;
    }
    // True once `line` has been added `times` times.
    bool WaitFor(const std::string& line, std::size_t times = 1) {
        std::unique_lock lock(m_lock);
        // The condition is checked before sleeping, so lines added earlier count and no wake-up is
        // missed. The loop is written out because Count would lock m_lock a second time, which a
        // std::mutex does not allow.
        return m_changed.wait_for(lock, kWaitLimit, [&] {
            std::size_t n = 0;
            for (const auto& l : m_lines) n += l == line ? 1 : 0;
            return n >= times;
        });
    }
    bool WaitForCount(std::size_t count) {
        std::unique_lock lock(m_lock);
        // Any line counts, and more than count lines also satisfy the wait.
        return m_changed.wait_for(lock, kWaitLimit, [&] { return m_lines.size() >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

// A gate a test opens to let blocked threads go on.
class Gate {
public:
    void Open() {
        {
            std::lock_guard lock(m_lock);
            // The gate is not closed again, so a Wait that comes after Open returns at once.
            m_open = true;
        }
        m_changed.notify_all();
    }
    bool Wait() {
        std::unique_lock lock(m_lock);
        // False means the time limit ran out with the gate still closed.
        return m_changed.wait_for(lock, kWaitLimit, [&] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Steady time that moves only when the test says so.
class ManualClock : public vexa::platform::Clock {
public:
    // Installs itself as the platform clock and remembers the one it replaced, which the
    // destructor puts back. Nested clocks must therefore be destroyed in reverse order.
    explicit ManualClock(std::uint64_t start = 1'000'000) : ms(start) {
        m_previous = vexa::platform::SetClock(this);
    }
    ~ManualClock() override { vexa::platform::SetClock(m_previous); }
    std::uint64_t SteadyMilliseconds() override { return ms.load(); }
    // Wall time comes from the same counter, read as milliseconds since the clock's epoch: the
    // default start of 1'000'000 is 1000 seconds after it.
    std::chrono::system_clock::time_point Now() override {
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms.load()));
    }
    void Advance(std::uint64_t by) { ms += by; }
    // Atomic because other threads may read the time while the test advances it.
    std::atomic<std::uint64_t> ms;

private:
    vexa::platform::Clock* m_previous = nullptr;
};

// A logger that writes "level:text" lines into a journal.
class JournalLogger : public ZqSharedObjectImplT<exl::ILogger> {
public:
    explicit JournalLogger(Journal* journal) : m_journal(journal) {}
    void Reserved1() override {}
    void Reserved2(int) override {}
    void Log(int level, const char* text) override {
        m_journal->Add("log" + std::to_string(level) + ":" + text);
    }
    void LogFormat(int level, const char* format, ...) override {
        // A variadic call cannot be forwarded as it is, so the arguments travel as a va_list, and
        // va_end has to follow in the same function.
        va_list args;
        va_start(args, format);
        Format(level, format, args);
        va_end(args);
    }
    void Exception(const char* text) override { Log(3, text); }
    void Debug(const char* text) override { Log(7, text); }
    void Info(const char* text) override { Log(6, text); }
    // The level becomes part of the line: Warn("x") is recorded as "log4:x", which is the text to
    // wait for.
    void Warn(const char* text) override { Log(4, text); }
    void ExceptionF(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        Format(3, format, args);
        va_end(args);
    }
    void DebugF(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        Format(8, format, args);
        va_end(args);
    }
    void InfoF(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        Format(6, format, args);
        va_end(args);
    }
    void WarnF(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        Format(4, format, args);
        va_end(args);
    }

private:
    // In the attribute, 3 is the position of format with the hidden this counted first, and 0 says
    // the arguments arrive as a va_list and cannot be checked.
    void Format(int level, const char* format, va_list args) __attribute__((format(printf, 3, 0))) {
        char text[2048];
        // Output is cut to 2047 characters plus the terminating zero, so a test should not expect
        // longer lines in full.
        std::vsnprintf(text, sizeof text, format, args);
        Log(level, text);
    }
    Journal* m_journal;
};

class JournalLoggerSource : public ZqSharedObjectImplT<tbx::ILoggerSource> {
public:
    explicit JournalLoggerSource(Journal* journal) : m_journal(journal) {}
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    // The requested name is ignored, so all loggers from this source share one journal.
    int CreateLogger(const char*, exl::ILogger** out) override {
        return ZqCreateObject<JournalLogger>(out, m_journal);
    }

private:
    Journal* m_journal;
};

// A foundation whose loggers write into `journal` (null: console loggers).
inline ZqSharedPtrT<tbx::IFoundation> MakeFoundation(tbx::ILoggerSource* source = nullptr) {
    ZqFactorySharedPtrT<tbx::IFoundationFactory> factory;
    EXPECT_EQ(tbx::ZqQueryFoundationFactory(&factory), 0);
    ZqSharedPtrT<tbx::IFoundation> foundation;
    EXPECT_EQ(factory->CreateFoundation(0, "VEXAApi", source, &foundation), 0);
    return foundation;
}

// The current reference count, read without changing it.
inline int RefCount(ISharedObject* object) {
    // Release returns the count after its own decrement, which cancels the AddRef. The object must
    // be alive, and the number is exact only while no other thread changes the count.
    object->AddRef();
    return object->Release();
}

}  // namespace qmx::test
