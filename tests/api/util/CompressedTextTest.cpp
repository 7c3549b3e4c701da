/*
 * Checks the unpacking of compressed replies and the Base64 step on its own. A sample text is
 * deflated, encoded and wrapped in the marker and its two size fields, then handed to
 * DecodeCompressedText, which must either return the text or refuse and leave the output alone.
 * The fixture redirects debug output into a string for the length of a test, so the refusal
 * message can be checked too.
 */
#include "api/util/CompressedText.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/DebugOutput.h"

namespace dorvane::vexa::api {
namespace {

// Base64 and zlib from libraries of their own, not from the code under test.
std::string Base64(const std::string& bytes) {
    // Every started group of 3 bytes becomes 4 characters, and EVP_EncodeBlock also writes a
    // closing NUL, hence the extra 1. Five bytes need 4 * 2 + 1 = 9; the returned count is 8 and
    // leaves out the NUL, so the resize cuts it off.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string Deflate(const std::string& text) {
    // compressBound gives the worst case. compress then replaces size with the length really
    // written, and the string is cut to that.
    uLongf size = compressBound(text.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(text.data()), text.size());
    out.resize(size);
    return out;
}

// The sizes default to the true ones.
std::string Compressed(const std::string& text, std::optional<long> declared = {},
                       std::optional<long> compressedSize = {}) {
    // The second size counts the bytes of the zlib stream, not its Base64 characters. Passing
    // either size replaces only that field and leaves the data intact, which lets a test plant a
    // wrong size.
    const std::string stream = Deflate(text);
    return "!!compress~:~" + std::to_string(declared.value_or(static_cast<long>(text.size()))) +
           "~:~" + std::to_string(compressedSize.value_or(static_cast<long>(stream.size()))) +
           "~:~" + Base64(stream);
}

class CompressedTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = ::vexa::platform::SetDebugSink([this](std::string_view t) { m_debug += t; });
    }
    // The sink captures this, so the former one must be put back before the fixture is destroyed.
    void TearDown() override { ::vexa::platform::SetDebugSink(m_previous); }

    std::string m_debug;
    ::vexa::platform::DebugSink m_previous;
};

TEST_F(CompressedTextTest, RestoresTheOriginalText) {
    std::string original;
    for (int i = 0; i < 500; ++i) original += "HSIZ4~1~23456.0~" + std::to_string(i) + "\n";
    std::string out = "stale";
    ASSERT_TRUE(DecodeCompressedText(Compressed(original), out));
    EXPECT_EQ(out, original);
    // Further fields are ignored.
    ASSERT_TRUE(DecodeCompressedText(Compressed("abc") + "~:~extra", out));
    EXPECT_EQ(out, "abc");
    // The text ends at a NUL byte.
    ASSERT_TRUE(DecodeCompressedText(Compressed(std::string("ab\0cd", 5)), out));
    EXPECT_EQ(out, "ab");
}

TEST_F(CompressedTextTest, RefusedFormsLeaveTheOutputUnchanged) {
    // The sample is 19 characters long, which is the size declared in the entry without data.
    const std::string stream = Deflate("hello, hello, hello");
    const std::string cases[] = {
        "plain answer text",                                    // not the marker
        "!!compress",                                           // fields missing
        "!!compress~:~19~:~" + std::to_string(stream.size()),  // no data
        Compressed("hello, hello, hello", 0),                   // size 0
        Compressed("hello, hello, hello", -5),
        "!!compress~:~1x~:~4~:~" + Base64(stream),              // not a number
        Compressed("hello, hello, hello", 64L * 1024 * 1024 + 1),  // over the cap
        Compressed("hello, hello, hello", {}, static_cast<long>(stream.size()) + 1),  // past the data
        Compressed("hello, hello, hello", 5),      // inflates past the declared size
        Compressed("hello, hello, hello", {}, 4),  // a stream cut short
        "!!compress~:~5~:~4~:~" + Base64("not a zlib stream"),
        "!!compress~:~5~:~4~:~QUJDQ=",  // a group cut short
    };
    for (const std::string& text : cases) {
        // Set anew for every case, so a refused text that wrote anything is caught in its own
        // round.
        std::string out = "unchanged";
        EXPECT_FALSE(DecodeCompressedText(text, out)) << text;
        EXPECT_EQ(out, "unchanged") << text;
    }
    // Checked once after the loop, so it shows that a refusal was reported, not that each one was.
    EXPECT_NE(m_debug.find("compressed reply refused"), std::string::npos);
}

TEST(Base64DecodeTest, GroupsPaddingAndWhiteSpace) {
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    // An empty vector and nullopt mean different things: empty text decodes to zero bytes, while a
    // malformed group fails. "QUI=" carries 18 bits and gives 2 bytes. "Q===" fails although it
    // has four characters, because a single one carries 6 bits, less than a byte.
    const Case cases[] = {
        {"", std::string()},
        {"QUJD", std::string("ABC")},
        {"QUI=", std::string("AB")},
        {"QQ==", std::string("A")},
        {"QU JD\n", std::string("ABC")},  // white space skipped
        {"QUJD!QUJD", std::string("ABC")},  // the run ends at a foreign character
        {"Q", std::nullopt},               // one character left over
        {"QUI", std::nullopt},             // leftovers without '='
        {"Q===", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto decoded = Base64Decode(c.text);
        // Fatal, so that c.bytes is dereferenced below only when it holds a value.
        ASSERT_EQ(decoded.has_value(), c.bytes.has_value()) << c.text;
        if (decoded) {
            EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.bytes) << c.text;
        }
    }
}

}  // namespace
}  // namespace dorvane::vexa::api
