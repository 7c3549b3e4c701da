// The login request carries the password: no buffer that held its frame may be freed, or left
// for reuse, with the password still in it. The delete operators are replaced here to look into
// every block the program frees, so these cases have a program of their own; the gateway runs
// as a separate process, so that only the client's memory is searched.

#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "client/foundation/ZqPath.h"
#include "client/session/PServerSideEndpoint.h"
#include "client/session/PServerSideWorkThread.h"
#include "client/session/ResponseStore.h"
#include "tests/session/SessionTestSupport.h"

extern char** environ;

namespace {

constexpr char kSecret[] = "pw-secret-Lq8Zr2";
constexpr std::size_t kSecretLength = sizeof(kSecret) - 1;

std::atomic<bool> g_watching{false};
std::atomic<int> g_freed{0};
std::atomic<int> g_withSecret{0};

void Inspect(void* block) {
    if (block == nullptr || !g_watching.load()) return;
    ++g_freed;
    if (memmem(block, malloc_usable_size(block), kSecret, kSecretLength) != nullptr) ++g_withSecret;
}

}  // namespace

void* operator new(std::size_t n) {
    if (void* block = std::malloc(n != 0 ? n : 1)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* block = std::malloc(n != 0 ? n : 1)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    Inspect(block);
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Inspect(block);
    std::free(block);
}
void operator delete[](void* block) noexcept {
    Inspect(block);
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Inspect(block);
    std::free(block);
}

namespace {

// vexa-gatewaysim on a free loopback port, as a child process.
class GatewayProcess {
public:
    bool Start() {
        int out[2];
        if (::pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string program = ZqL::ZqGetProgramDir() + "vexa-gatewaysim";
        const std::string mdl = ZqL::ZqGetProgramDir() + "VEXAServerProtocol.mdl";
        const std::string record = ZqL::ZqGetProgramDir() + "login-frame-wipe.jsonl";
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("0"),
                        const_cast<char*>(mdl.c_str()), const_cast<char*>("--record"),
                        const_cast<char*>(record.c_str()), nullptr};
        const int spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            return false;
        }
        // The first line is "port <n>".
        std::string line;
        char c;
        while (line.size() < 64 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        return std::sscanf(line.c_str(), "port %d", &m_port) == 1 && m_port > 0;
    }
    ~GatewayProcess() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    int Port() const { return m_port; }

private:
    pid_t m_pid = 0;
    int m_port = 0;
};

TEST(LoginFrameWipeTest, NoFreedBlockHoldsThePassword) {
    GatewayProcess gateway;
    ASSERT_TRUE(gateway.Start());
    ResponseStore store;
    ASSERT_TRUE(store.LoadProtocolFrom(ZqL::ZqGetProgramDir() + "VEXAServerProtocol.mdl"));
    store.SetWaitRounds(5000);
    session_test::RecordingSession session;
    {
        PServerSideWorkThread work(store, session);
        const std::string address = "127.0.0.1:" + std::to_string(gateway.Port());
        ASSERT_TRUE(work.Open(false, address.c_str()));
        ASSERT_TRUE(session.WaitFor("notice:1"));

        g_watching = true;
        // On a thread of its own that ends meanwhile, so that the thread's own buffers are
        // freed (and searched) too.
        std::thread host([&] {
            for (int i = 0; i < 3; ++i) {
                ResponseStore::Call call(store, "CheckLogin");
                work.CheckLogin("trader", kSecret, "pc", false);
                call.Wait();  // the simulator answers with its empty default
            }
        });
        host.join();
        work.Close();
    }
    g_watching = false;
    EXPECT_GT(g_freed.load(), 0);
    EXPECT_EQ(g_withSecret.load(), 0);
}

}  // namespace
