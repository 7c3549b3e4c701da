// Message texts may be passwords and passcodes, so what a text or byte string owns is wiped
// before it is freed. The array operators are replaced here to look into every array the
// program frees; they serve the whole program, which is why these cases have one of their own.

#include <gtest/gtest.h>
#include <malloc.h>
#include <string.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "client/protocol/KVXFieldType.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "client/protocol/KVXTypedMessage.h"

namespace {

// The 16 characters looked for in freed arrays; the length leaves out the terminating zero, so a
// copy without one is found too.
constexpr char kSecret[] = "pw-secret-7Qz3Kd";
constexpr std::size_t kSecretLength = sizeof(kSecret) - 1;

// Atomic because the operators below serve every thread; watching starts off, so set-up frees are
// not counted.
std::atomic<bool> g_watching{false};
std::atomic<int> g_freed{0};
std::atomic<int> g_withSecret{0};

// Must run before the block goes back to malloc. The search covers the usable size, which may
// exceed what was asked for, and goes past zero bytes.
void Inspect(void* block) {
    if (block == nullptr || !g_watching.load()) return;
    ++g_freed;
    if (memmem(block, malloc_usable_size(block), kSecret, kSecretLength) != nullptr) ++g_withSecret;
}

// malloc(0) may return null, so a request for nothing gets one byte and null means failure alone.
void* Allocate(std::size_t n) noexcept {
    return std::malloc(n != 0 ? n : 1);
}

}  // namespace

void* operator new[](std::size_t n) {
    if (void* block = Allocate(n)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void operator delete[](void* block) noexcept {
    Inspect(block);
    std::free(block);
}
// The compiler may pick the sized or the unsized form, so both have to inspect.
void operator delete[](void* block, std::size_t) noexcept {
    Inspect(block);
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    Inspect(block);
    std::free(block);
}

namespace {

using namespace ZqL::KVX;

class SecretWipeTest : public testing::Test {
protected:
    void SetUp() override {
        KVXProtocol* p = manager->AddProtocol("P", 17);
        KVXMapFieldType* head = p->CreateStructType(1, "Head", 0);
        head->AddIntField(0, "Tag");
        KVXMapFieldType* body = p->CreateStructType(2, "Body", 0);
        body->AddStringField(0, "Password");
        body->AddBytesField(1, "Raw");
        p->CreateMessageType(3, "Login", 0)->SetHeadBody(head, body);
        // The counters are globals, so counts from an earlier case must go.
        g_freed = 0;
        g_withSecret = 0;
    }
    void TearDown() override { g_watching = false; }

    ZqL::ZqSharedPtrT<KVXMessage> Login() {
        ZqL::ZqSharedPtrT<KVXMessage> message = KVXCreateMessage(*manager, 17, 3);
        message->GetRoot().GetStructAt(1).SetTextFieldAt(0, kSecret);
        return message;
    }

    ZqL::ZqSharedPtrT<KVXFieldTypeManager> manager{new KVXFieldTypeManager()};
};

TEST_F(SecretWipeTest, ReleasedMessagesLeaveNoSecretBehind) {
    ZqL::ZqSharedPtrT<KVXMessage> sent = Login();
    std::vector<char> frame;
    ASSERT_TRUE(sent->SerializeTo(frame));
    KVXBinaryMessageArchive archive;
    KVXDataBlock input{frame.data(), static_cast<std::uint32_t>(frame.size()), 0};
    ZqL::ZqSharedPtrT<KVXMessage> received;
    ASSERT_EQ(archive.ExtractMessage(received, manager.Get(), &input, nullptr), kKVXExtractMessage);
    // Shows that the received message really holds the secret; without it the wipe check could
    // pass on an empty text.
    ASSERT_STREQ(received->GetRoot().GetStructAt(1).GetTextAt(0), kSecret);

    // Only the two releases are watched: the frame still holds the secret in serialized form.
    g_watching = true;
    sent.reset();
    received.reset();
    g_watching = false;
    EXPECT_EQ(g_freed, 4);  // each message's text and its block
    EXPECT_EQ(g_withSecret, 0);
}

TEST_F(SecretWipeTest, ReplacedAndClearedValuesLeaveNoSecretBehind) {
    ZqL::ZqSharedPtrT<KVXMessage> message = Login();
    KVXTextField text{};
    text.Assign(kSecret, kSecretLength);
    KVXBytesField bytes{};
    bytes.Assign(kSecret, kSecretLength);

    g_watching = true;
    message->GetRoot().GetStructAt(1).SetTextFieldAt(0, "new");
    text.Clear();
    bytes.Clear();
    g_watching = false;
    // One free each for the replaced text, the text field and the bytes field. Without this count,
    // values that were never freed would pass the next check.
    EXPECT_EQ(g_freed, 3);
    EXPECT_EQ(g_withSecret, 0);
}

}  // namespace
