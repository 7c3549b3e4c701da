/*
 * Checks the growing byte buffer, the fixed reference-counted buffers, the raw copy, Base64 and
 * the text cipher against exact sizes and bytes. The cases build on each other's subjects:
 * encrypted text is Base64 of whole 16-byte blocks, and Base64 results come back as fixed buffers
 * that are null on failure. Inputs with zero bytes are carried in strings with an explicit length,
 * since a C string would end at the first zero.
 */
#include "client/foundation/ZqBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ZqL {
namespace {

// Turns a null pointer into "<empty>", so a failed call can't be mistaken for a valid buffer of
// size 0, which gives "".
std::string Bytes(const ZqSharedPtrT<ZqBufferBase>& b) {
    return b ? std::string(b->GetData(), b->GetSize()) : std::string("<empty>");
}

// A reserve above the capacity allocates the request plus half of it: 10 gives 10 + 5 = 15, and 64
// gives 64 + 32 = 96. Reserving 0 on a new buffer succeeds without allocating.
TEST(ZqDynBufferTest, ReserveGrowsByHalfAndKeepsBytes) {
    ZqDynBuffer buffer;
    EXPECT_TRUE(buffer.Reserve(0));
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.capacity, 0u);

    ASSERT_TRUE(buffer.Reserve(10));
    EXPECT_EQ(buffer.capacity, 15u);
    ASSERT_TRUE(buffer.Append("abcdefghij", 10));
    // Held to prove that a request equal to the capacity keeps the same block. The next, larger
    // reserve may move the data, so this pointer must not be used after it.
    char* before = buffer.data;
    EXPECT_TRUE(buffer.Reserve(15));  // not above the capacity: nothing moves
    EXPECT_EQ(buffer.data, before);
    ASSERT_TRUE(buffer.Reserve(64));
    EXPECT_EQ(buffer.capacity, 96u);
    EXPECT_EQ(std::string(buffer.data, buffer.size), "abcdefghij");
}

TEST(ZqDynBufferTest, GrowthThatWouldOverflowFailsAndLeavesBufferUnchanged) {
    ZqDynBuffer buffer;
    ASSERT_TRUE(buffer.Append("xyz", 3));
    const auto capacity = buffer.capacity;
    char* data = buffer.data;
    // Capture has to start before the failing calls, because the failure is announced on standard
    // output.
    testing::internal::CaptureStdout();
    // 0xB0000000 + 0x58000000 does not fit in 32 bits.
    EXPECT_FALSE(buffer.Reserve(0xB0000000u));
    // The maximum size fails the same way: adding half of 0xFFFFFFFF passes 32 bits. The size must
    // stay 3 too, which the last check shows by reading the buffer through its own size.
    EXPECT_FALSE(buffer.Resize(std::numeric_limits<std::uint32_t>::max()));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("malloc failed, cap="), std::string::npos) << out;
    EXPECT_EQ(buffer.capacity, capacity);
    EXPECT_EQ(buffer.data, data);
    EXPECT_EQ(std::string(buffer.data, buffer.size), "xyz");
}

// An append of no bytes or from a null source returns false rather than counting as a successful
// no-op, and it must not allocate.
TEST(ZqDynBufferTest, AppendRefusesNothingToAppend) {
    ZqDynBuffer buffer;
    EXPECT_FALSE(buffer.Append("a", 0));
    EXPECT_FALSE(buffer.Append(nullptr, 3));
    EXPECT_EQ(buffer.size, 0u);
    EXPECT_EQ(buffer.data, nullptr);
}

// Growing to 20 reserves 30. Shrinking to 3 changes only the size, so later growth up to 30 needs
// no new block.
TEST(ZqDynBufferTest, ResizeShrinksWithoutTouchingCapacity) {
    ZqDynBuffer buffer;
    ASSERT_TRUE(buffer.Resize(20));
    EXPECT_EQ(buffer.capacity, 30u);
    ASSERT_TRUE(buffer.Resize(3));
    EXPECT_EQ(buffer.size, 3u);
    EXPECT_EQ(buffer.capacity, 30u);
}

// Formatting is tried with 64 spare bytes and then with more until the text fits. Each try
// reserves the current size plus that room, and the usual half is added on top.
TEST(ZqDynBufferTest, AppendFormat) {
    {
        // 5 bytes held, capacity 7: the first try reserves 69 (capacity 103).
        ZqDynBuffer buffer;
        ASSERT_TRUE(buffer.Reserve(5));
        ASSERT_TRUE(buffer.Append("hello", 5));
        ASSERT_EQ(buffer.capacity, 7u);
        ASSERT_TRUE(buffer.AppendFormat("%d#", 12));
        // The size counts just the 5 old and 3 new characters, while the capacity is 69 + 34 =
        // 103.
        EXPECT_EQ(buffer.size, 8u);
        EXPECT_EQ(buffer.capacity, 103u);
        EXPECT_EQ(std::string(buffer.data, buffer.size), "hello12#");
    }
    {
        ZqDynBuffer buffer;
        const std::string text(100, 'x');
        ASSERT_TRUE(buffer.AppendFormat("%s", text.c_str()));  // room 64, then 128
        EXPECT_EQ(std::string(buffer.data, buffer.size), text);
        // The first room of 64 is too small for 100 characters. The second reserves 128, hence 128
        // + 64 = 192.
        EXPECT_EQ(buffer.capacity, 192u);
    }
    {
        // Rooms 128 to 960 cannot hold the 1000 characters: only 64 and 1024 format.
        ZqDynBuffer buffer;
        const std::string text(1000, 'y');
        ASSERT_TRUE(buffer.AppendFormat("%s", text.c_str()));
        EXPECT_EQ(std::string(buffer.data, buffer.size), text);
    }
    {
        ZqDynBuffer buffer;
        ASSERT_TRUE(buffer.Append("ab", 2));
        // An empty result is a success that adds nothing, unlike Append with a length of 0.
        ASSERT_TRUE(buffer.AppendFormat("%s", ""));
        EXPECT_EQ(buffer.size, 2u);
        ASSERT_TRUE(buffer.AppendFormat("x%c", 0));  // a trailing %c of 0 is dropped
        EXPECT_EQ(std::string(buffer.data, buffer.size), "abx");
    }
}

// A buffer created without source bytes is filled with zeros. One created with length 0 is still a
// real object holding one reference, not null.
TEST(ZqFixedBufferTest, CreateAndCompare) {
    auto zeroed = ZqCreateBuffer(16);
    ASSERT_TRUE(zeroed);
    EXPECT_EQ(zeroed->GetSize(), 16u);
    EXPECT_EQ(Bytes(zeroed), std::string(16, '\0'));
    auto empty = ZqCreateBuffer("abc", 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetSize(), 0u);
    EXPECT_EQ(empty->RefCount(), 1);

    struct Case {
        std::string a, b;
        int expected;
    };
    // Length decides first and bytes matter only between equal lengths. Three 0xff bytes therefore
    // sort before four zeros, and 0x80 sorts after 0x7f, which a signed comparison would reverse.
    const Case cases[] = {
        {"\xff\xff\xff", std::string(4, '\0'), -1},  // the shorter sorts first whatever its bytes
        {std::string(4, '\0'), "\x01", 1},
        {"\x80", "\x7f", 1},  // bytes compare unsigned
        {"\x7f", "\x80", -1},
        {"same", "same", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        auto a = ZqCreateBuffer(c.a.data(), static_cast<std::uint32_t>(c.a.size()));
        auto b = ZqCreateBuffer(c.b.data(), static_cast<std::uint32_t>(c.b.size()));
        EXPECT_EQ(ZqBufferCompare(a, b), c.expected) << testing::PrintToString(c.a);
    }
}

// Tries each length from 0 to 260, so that short, odd and block-sized copies are all covered.
TEST(ZqMemCopyTest, CopiesEveryLengthExactly) {
    std::vector<unsigned char> src(300);
    // The multiplier 7 is odd, so the pattern repeats only after 256 bytes and neighbours differ.
    // A shifted or skipped byte therefore shows up.
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i * 7 + 1);
    for (std::uint32_t n = 0; n <= 260; ++n) {
        // One guard byte on each side catches a write outside the n bytes. Starting at offset 1
        // also makes the destination unaligned.
        std::vector<unsigned char> dst(n + 2, 0xEE);
        ZqMemCopy(dst.data() + 1, src.data(), n);
        ASSERT_EQ(dst.front(), 0xEE) << n;
        ASSERT_EQ(dst.back(), 0xEE) << n;
        ASSERT_TRUE(std::equal(src.begin(), src.begin() + n, dst.begin() + 1)) << n;
    }
}

TEST(ZqBase64Test, DecodeTable) {
    struct Case {
        const char* text;
        const char* expected;  // null: decoding fails
    };
    // White space is skipped and the first other foreign character ends the input, so "QUJD!QUJD"
    // yields only "ABC". Decoding fails if a group of four is left incomplete, as in "QUJDQ", or
    // if nothing was decoded before the end.
    const Case cases[] = {
        {"QUJD", "ABC"},      {"QUI=", "AB"},          {"QQ==", "A"},        {"QU JD", "ABC"},
        {"QUJD!QUJD", "ABC"}, {" Q\tU\nJ\rD ", "ABC"}, {"QUJDRA==", "ABCD"}, {"QUJ", nullptr},
        {"Q===", nullptr},    {"", nullptr},           {"!QUJD", nullptr},   {"====", nullptr},
        {"QUJDQ", nullptr},
    };
    for (const Case& c : cases) {
        auto b = ZqBase64Decode(c.text);
        if (c.expected == nullptr) {
            EXPECT_FALSE(b) << c.text;
        } else {
            ASSERT_TRUE(b) << c.text;
            EXPECT_EQ(Bytes(b), c.expected) << c.text;
            // A zero byte follows the data but is not counted in the size, so the result can also
            // be read as a C string.
            EXPECT_EQ(b->GetData()[b->GetSize()], '\0');
        }
    }
    auto prefix = ZqBase64Decode("QUJDQUI=", 4);  // only the first four characters count
    EXPECT_EQ(Bytes(prefix), "ABC");
}

TEST(ZqBase64Test, EncodeTableAndRoundTrip) {
    const std::pair<std::string, std::string> cases[] = {
        {"ABC", "QUJD"}, {"AB", "QUI="}, {"A", "QQ=="}, {std::string("\0\xff\x10", 3), "AP8Q"}};
    for (const auto& [plain, text] : cases) {
        auto b = ZqBase64Encode(plain.data(), static_cast<std::uint32_t>(plain.size()));
        ASSERT_TRUE(b);
        EXPECT_EQ(Bytes(b), text);
        EXPECT_EQ(b->GetData()[b->GetSize()], '\0');
        // The decoder gets no length here and relies on the terminator checked just above.
        EXPECT_EQ(Bytes(ZqBase64Decode(b->GetData())), plain);
    }
    EXPECT_FALSE(ZqBase64Encode("x", 0));
    EXPECT_FALSE(ZqBase64Encode(nullptr, 3));
}

// The cipher input is the text plus 4 bytes, padded to the next multiple of 16 with at least one
// byte of padding. 11 + 4 = 15 fits in 16, but 12 + 4 = 16 already needs 32.
TEST(ZqCryptTest, PaddedLengthFollowsInputLength) {
    struct Case {
        std::size_t plain;
        std::size_t padded;
    };
    for (const Case c : {Case{0, 16}, Case{11, 16}, Case{12, 32}, Case{27, 32}, Case{28, 48}}) {
        std::string text(c.plain, 'p');
        ASSERT_TRUE(ZqEncryptText(text, "key"));
        // Base64 length plus one for the zero byte kept inside the string. For 16 bytes this is 5
        // * 4 + 4 + 1 = 25, and for 48 it is 16 * 4 + 1 = 65.
        EXPECT_EQ(text.size(), c.padded / 3 * 4 + (c.padded % 3 ? 4 : 0) + 1) << c.plain;
        EXPECT_EQ(text.back(), '\0');
        auto decoded = ZqBase64Decode(text.c_str());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->GetSize(), c.padded);
    }
    std::string empty;
    ASSERT_TRUE(ZqEncryptText(empty, "k"));
    EXPECT_EQ(empty.size(), 25u);
}

TEST(ZqCryptTest, RoundTripsBytesWithNuls) {
    // The explicit 12 keeps the inner zeros. Getting exactly these 12 bytes back shows that the
    // length is restored from the encrypted data, not from a terminator or the padding.
    const std::string plain("a\0b\0\0secret\xff", 12);
    std::string text = plain;
    ASSERT_TRUE(ZqEncryptText(text, "the key"));
    EXPECT_NE(text, plain);
    ASSERT_TRUE(ZqDecryptText(text, "the key"));
    EXPECT_EQ(text, plain);

    std::vector<char> bytes(plain.begin(), plain.end());
    ASSERT_TRUE(ZqEncryptBytes(bytes, "0123456789abcdefIGNORED"));
    // Only the first 16 bytes of the key text count.
    ASSERT_TRUE(ZqDecryptBytes(bytes, "0123456789abcdefOTHER"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), plain);
}

// A key text of 128 bytes is accepted and 129 is refused, although only its first 16 bytes count.
// Both directions must leave the caller's data as it was when they fail.
TEST(ZqCryptTest, FailuresLeaveInputUnchanged) {
    const std::string longKey(129, 'k');
    const std::string maxKey(128, 'k');
    std::string text = "plain";
    EXPECT_FALSE(ZqEncryptText(text, longKey.c_str()));
    EXPECT_FALSE(ZqDecryptText(text, longKey.c_str()));
    EXPECT_EQ(text, "plain");
    std::vector<char> bytes{'x', 'y'};
    EXPECT_FALSE(ZqEncryptBytes(bytes, longKey.c_str()));
    EXPECT_EQ(bytes, (std::vector<char>{'x', 'y'}));
    EXPECT_TRUE(ZqEncryptText(text, maxKey.c_str()));

    struct Case {
        const char* what;
        std::string input;
    };
    // Each input fails at a different stage: decoding, the multiple-of-16 check (20 is not one),
    // missing data, and the length found after deciphering.
    const Case cases[] = {
        {"not Base64", "!!!!"},
        {"20 bytes", "AAAAAAAAAAAAAAAAAAAAAAAAAAA="},
        {"empty", ""},
        {"stored length too large",
         [] {
             // One block that deciphers to noise: its stored length exceeds 12.
             std::string s(16, '\xff');
             auto b = ZqBase64Encode(s.data(), 16);
             return std::string(b->GetData());
         }()},
    };
    for (const Case& c : cases) {
        std::string t = c.input;
        EXPECT_FALSE(ZqDecryptText(t, "a")) << c.what;
        EXPECT_EQ(t, c.input) << c.what;
    }
}

}  // namespace
}  // namespace ZqL
