// The login request carries the password: no buffer that held its frame may be freed, or left
// for reuse, with the password still in it. The delete operators are replaced here to look into
// every block the program frees, so these cases have a program of their own; the gateway runs
// as a separate process, so that only the client's memory is searched.

#include <gtest/gtest.h>
#include <malloc.h>
#include <string.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "client/foundation/ZqPath.h"
#include "client/session/PServerSideEndpoint.h"
#include "client/session/PServerSideWorkThread.h"
#include "client/session/ResponseStore.h"
#include "tests/session/GatewayProcess.h"
#include "tests/session/SessionTestSupport.h"

namespace {

using namespace vexa::client;

constexpr char kSecret[] = "pw-secret-Lq8Zr2";
constexpr std::size_t kSecretLength = sizeof(kSecret) - 1;

std::atomic<bool> g_watching{false};
std::atomic<int> g_freed{0};
std::atomic<int> g_withSecret{0};

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEXA_FREE_HOOK 1
#endif
#endif

#ifdef VEXA_FREE_HOOK
// clang's ThreadSanitizer links its own operator new and delete into the program, where they
// cannot be replaced; its allocator calls a free hook instead, before the block is released.
}  // namespace
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);
namespace {

void Inspect(const volatile void* volatileBlock) {
    void* block = const_cast<void*>(volatileBlock);
    if (block == nullptr || !g_watching.load()) return;
    ++g_freed;
    if (memmem(block, __sanitizer_get_allocated_size(block), kSecret, kSecretLength) != nullptr)
        ++g_withSecret;
}

void Allocated(const volatile void*, std::size_t) {}

// The runtime takes the two hooks together or neither.
const bool g_hooked = __sanitizer_install_malloc_and_free_hooks(Allocated, Inspect) != 0;

}  // namespace
#else
void Inspect(void* block) {
    if (block == nullptr || !g_watching.load()) return;
    ++g_freed;
    if (memmem(block, malloc_usable_size(block), kSecret, kSecretLength) != nullptr) ++g_withSecret;
}

}  // namespace

[[gnu::visibility("default")]] void* operator new(std::size_t n) {
    if (void* block = std::malloc(n != 0 ? n : 1)) return block;
    throw std::bad_alloc();
}
[[gnu::visibility("default")]] void* operator new[](std::size_t n) {
    if (void* block = std::malloc(n != 0 ? n : 1)) return block;
    throw std::bad_alloc();
}
[[gnu::visibility("default")]] void operator delete(void* block) noexcept {
    Inspect(block);
    std::free(block);
}
[[gnu::visibility("default")]] void operator delete(void* block, std::size_t) noexcept {
    Inspect(block);
    std::free(block);
}
[[gnu::visibility("default")]] void operator delete[](void* block) noexcept {
    Inspect(block);
    std::free(block);
}
[[gnu::visibility("default")]] void operator delete[](void* block, std::size_t) noexcept {
    Inspect(block);
    std::free(block);
}

#endif

namespace {

TEST(LoginFrameWipeTest, NoFreedBlockHoldsThePassword) {
    session_test::GatewayProcess gateway;
    ASSERT_TRUE(gateway.Start(ZqL::ZqGetProgramDir() + "vexa-gatewaysim",
                              ZqL::ZqGetProgramDir() + "VEXAServerProtocol.mdl"));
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
#ifdef VEXA_FREE_HOOK
    ASSERT_TRUE(g_hooked);
#endif
    EXPECT_GT(g_freed.load(), 0);
    EXPECT_EQ(g_withSecret.load(), 0);
}

}  // namespace
