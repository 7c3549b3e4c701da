#include "client/foundation/ZqEvent.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tests/foundation/ChildProcess.h"

namespace ZqL {
namespace {

using child_process::kChildFailed;
using child_process::kChildPassed;
using child_process::RunInChild;

struct EventCase {
    const char* name;
    bool manualReset;
    bool initialState;
    // One character a step: 'S' Set, 'R' Reset, '0' or '1' Wait(0) with that result.
    const char* steps;
};

TEST(ZqEvent, WaitResultsFollowTheResetMode) {
    const EventCase cases[] = {
        {"auto, unsignalled", false, false, "00"},
        {"auto, signalled", false, true, "10"},
        {"auto, set twice wakes once", false, false, "SS10"},
        {"auto, reset clears", false, true, "R0"},
        {"manual, unsignalled", true, false, "0"},
        {"manual, stays signalled", true, true, "11"},
        {"manual, set then reset", true, false, "S11R0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZqEvent event(c.manualReset, c.initialState);
        ASSERT_TRUE(event.IsValid());
        for (const char* step = c.steps; *step; ++step) {
            if (*step == 'S') {
                event.Set();
            } else if (*step == 'R') {
                event.Reset();
            } else {
                EXPECT_EQ(event.Wait(0), *step - '0') << "step " << step - c.steps;
            }
        }
    }
}

TEST(ZqEvent, TimedWaitTimesOutAndUnlimitedWaitIsWokenBySet) {
    ZqEvent event(false, false);
    EXPECT_EQ(event.Wait(20), 0);

    std::thread setter([&] { event.Set(); });
    EXPECT_EQ(event.Wait(-1), 1);
    setter.join();
}

// One Set of an auto-reset event releases one of two waiters; a manual-reset
// event releases both.
TEST(ZqEvent, SetReleasesOneAutoResetWaiterButEveryManualResetWaiter) {
    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual" : "auto");
        ZqEvent event(manual, false);
        int results[2] = {-2, -2};
        std::thread a([&] { results[0] = event.Wait(300); });
        std::thread b([&] { results[1] = event.Wait(300); });
        event.Set();
        a.join();
        b.join();
        EXPECT_EQ(results[0] + results[1], manual ? 2 : 1);
    }
}

// With no descriptor left the event cannot be created; it then does nothing
// and every wait fails at once instead of blocking.
TEST(ZqEvent, EventWithoutDescriptorFailsEveryWait) {
    const int code = RunInChild([] {
        // Sanitizers may need a descriptor of their own the first time they
        // check an object of a new type: meet the type before running out.
        { ZqEvent known(false, false); }
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_NOFILE, &none) != 0) return kChildFailed;
        ZqEvent event(false, true);
        event.Set();
        event.Reset();
        const bool ok =
            !event.IsValid() && event.Wait(0) == -1 && event.Wait(-1) == -1 && event.Wait(10) == -1;
        return ok ? kChildPassed : kChildFailed;
    });
    EXPECT_EQ(code, kChildPassed);
}

// Names are machine-wide: the process id keeps parallel runs apart.
std::string UniqueEventName(const char* what) {
    return "test." + std::to_string(getpid()) + "." + what;
}

TEST(ZqNamedEvent, SecondCreateWithTheSameNameComesBackEmpty) {
    const std::string name = UniqueEventName("same");
    EXPECT_FALSE(ZqNamedEventExists(name.c_str()));

    ZqSharedPtrT<ZqSharedObject> holder = ZqCreateUniqueNamedEvent(name.c_str());
    ASSERT_TRUE(holder);
    EXPECT_TRUE(ZqNamedEventExists(name.c_str()));
    EXPECT_FALSE(ZqCreateUniqueNamedEvent(name.c_str()));
    // Another name is independent.
    EXPECT_TRUE(ZqCreateUniqueNamedEvent(UniqueEventName("other").c_str()));

    holder.reset();
    EXPECT_FALSE(ZqNamedEventExists(name.c_str()));
    EXPECT_TRUE(ZqCreateUniqueNamedEvent(name.c_str()));
}

TEST(ZqNamedEvent, NameHeldByThisProcessIsSeenFromAChild) {
    const std::string name = UniqueEventName("child");
    ZqSharedPtrT<ZqSharedObject> holder = ZqCreateUniqueNamedEvent(name.c_str());
    ASSERT_TRUE(holder);
    const int code = RunInChild([&] {
        const bool ok = ZqNamedEventExists(name.c_str()) && !ZqCreateUniqueNamedEvent(name.c_str());
        return ok ? kChildPassed : kChildFailed;
    });
    EXPECT_EQ(code, kChildPassed);
}

// The name of a holder process that dies without closing anything is free
// again once the process is gone.
TEST(ZqNamedEvent, NameIsFreedWhenItsHolderProcessDies) {
    const std::string name = UniqueEventName("dies");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[0]);
        ZqSharedPtrT<ZqSharedObject> holder = ZqCreateUniqueNamedEvent(name.c_str());
        const char state = holder ? 'y' : 'n';
        (void)!write(ready[1], &state, 1);
        for (;;) pause();
    }
    close(ready[1]);
    char state = 0;
    const bool reported = read(ready[0], &state, 1) == 1;
    close(ready[0]);
    const bool seenWhileHeld = ZqNamedEventExists(name.c_str());
    const bool refusedWhileHeld = !ZqCreateUniqueNamedEvent(name.c_str());
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    ASSERT_TRUE(reported);
    EXPECT_EQ(state, 'y');
    EXPECT_TRUE(seenWhileHeld);
    EXPECT_TRUE(refusedWhileHeld);
    EXPECT_FALSE(ZqNamedEventExists(name.c_str()));
    EXPECT_TRUE(ZqCreateUniqueNamedEvent(name.c_str()));
}

TEST(ZqNamedEvent, NamesThatCannotBeClaimed) {
    const std::string tooLong(200, 'x');
    for (const char* name : {static_cast<const char*>(nullptr), "", tooLong.c_str()}) {
        SCOPED_TRACE(name ? std::to_string(std::string(name).size()) + " chars" : "null");
        EXPECT_FALSE(ZqCreateUniqueNamedEvent(name));
        EXPECT_FALSE(ZqNamedEventExists(name));
    }
}

}  // namespace
}  // namespace ZqL
