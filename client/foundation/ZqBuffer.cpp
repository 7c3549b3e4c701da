/*
 * Holds raw bytes in three kinds of buffer and turns bytes into text and back. Fixed and Base64
 * buffers are handed out through a shared pointer, while the growing buffer keeps one malloc block
 * that may move whenever it grows. One Base64 coder serves both the public encode and decode calls
 * and the cipher helpers. Those pad the input to whole blocks with its length at the end, encipher
 * it with AES-128 and write it as Base64. Decryption takes the same steps backwards, and a failed
 * call leaves the caller's text as it was.
 */
#include "client/foundation/ZqBuffer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

namespace ZqL {

// ---- ZqFixedBuffer ----------------------------------------------------------

void* ZqFixedBuffer::operator new(std::size_t objectSize, std::uint32_t extra) {
    // One allocation carries the object and its payload: `extra` bytes follow the object, where
    // GetData finds them. The count given here must therefore match the size given to the
    // constructor.
    return ::operator new(objectSize + extra);
}

// The counterpart of the sized new, which the language calls only when the constructor throws; an
// ordinary delete takes the one-argument form below.
void ZqFixedBuffer::operator delete(void* block, std::uint32_t /*extra*/) noexcept {
    ::operator delete(block);
}

void ZqFixedBuffer::operator delete(void* block) noexcept {
    ::operator delete(block);
}

char* ZqFixedBuffer::GetData() {
    return reinterpret_cast<char*>(this) + sizeof(ZqFixedBuffer);
}

ZqSharedPtrT<ZqBufferBase> ZqCreateBuffer(const void* data, std::uint32_t n) {
    // A size of 0 still gives a real buffer, with an empty payload, rather than an empty pointer.
    auto* buffer = new (n) ZqFixedBuffer(n);
    // Zero-filled when there is no source, so no stale heap bytes ever leave.
    if (data != nullptr && n != 0) {
        std::memcpy(buffer->GetData(), data, n);
    } else if (n != 0) {
        std::memset(buffer->GetData(), 0, n);
    }
    return ZqSharedPtrT<ZqBufferBase>(buffer);
}

ZqSharedPtrT<ZqBufferBase> ZqCreateBuffer(std::uint32_t n) {
    return ZqCreateBuffer(nullptr, n);
}

// Orders by size first and by content only between equal sizes, so the two bytes "zz" come before
// the three bytes "aaa". Both pointers must hold a buffer.
int ZqBufferCompare(const ZqSharedPtrT<ZqBufferBase>& a, const ZqSharedPtrT<ZqBufferBase>& b) {
    const std::uint32_t sa = a->GetSize();
    const std::uint32_t sb = b->GetSize();
    if (sa != sb) return sa < sb ? -1 : 1;
    if (sa == 0) return 0;
    const int r = std::memcmp(a->GetData(), b->GetData(), sa);  // compares unsigned bytes
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// ---- ZqDynBuffer ------------------------------------------------------------

ZqDynBuffer::~ZqDynBuffer() {
    std::free(data);
}

// Makes room for n bytes in total, not n more, and never shrinks. On failure the old block, its
// capacity and its content stay valid.
bool ZqDynBuffer::Reserve(std::uint32_t n) {
    if (capacity >= n) return true;
    // Half as much again is added so that repeated appends seldom reallocate: a request for 100
    // bytes gives 150. The sum is made in 64 bits because any n above 2863311530 would pass the
    // 32-bit limit.
    const std::uint64_t wanted = std::uint64_t{n} + n / 2;
    if (wanted > std::numeric_limits<std::uint32_t>::max()) {
        // The grown capacity cannot be expressed; refuse rather than wrap.
        std::printf("malloc failed, cap=%d,sz=%d,new sz=%d\n", static_cast<int>(capacity),
                    static_cast<int>(size), -1);
        return false;
    }
    const auto c = static_cast<std::uint32_t>(wanted);
    char* block = nullptr;
    if (data == nullptr) {
        block = static_cast<char*>(std::malloc(c));
    } else {
        block = static_cast<char*>(std::realloc(data, c));
        // A failed realloc leaves the old block alive, so a fresh block can still be tried and the
        // content copied by hand. The old block is freed only after that copy.
        if (block == nullptr) {
            block = static_cast<char*>(std::malloc(c));
            if (block != nullptr) {
                if (size != 0) std::memcpy(block, data, size < c ? size : c);
                std::free(data);
            }
        }
    }
    if (block == nullptr) {
        std::printf("malloc failed, cap=%d,sz=%d,new sz=%d\n", static_cast<int>(capacity),
                    static_cast<int>(size), static_cast<int>(c));
        return false;
    }
    capacity = c;
    data = block;
    return true;
}

// Bytes gained by growing are not initialised; the caller has to fill them.
bool ZqDynBuffer::Resize(std::uint32_t n) {
    if (!Reserve(n)) return false;
    size = n;
    return true;
}

// An empty or null source counts as failure, not as a successful append of nothing. The source
// must not lie inside this buffer, since Reserve may move the block before the copy.
bool ZqDynBuffer::Append(const void* src, std::uint32_t n) {
    if (n == 0 || src == nullptr) return false;
    // Written as a subtraction because size + n could wrap and pass as a small request.
    if (n > std::numeric_limits<std::uint32_t>::max() - size) return false;
    if (!Reserve(size + n)) return false;
    ZqMemCopy(data + size, src, n);
    size += n;
    return true;
}

// Formats straight into the tail of the buffer, widening it by 64 bytes until the text and its NUL
// fit. A text of 150 characters is tried with 64 bytes, skipped at 128 and formatted again at 192.
// Afterwards size covers the text alone; the NUL lies just past it.
bool ZqDynBuffer::AppendFormat(const char* format, ...) {
    constexpr std::uint32_t kStep = 64;
    const std::uint32_t start = size;
    va_list args;
    va_start(args, format);
    bool ok = false;
    std::uint32_t needed = 0;  // the length the first try reported
    for (;;) {
        if (size > std::numeric_limits<std::uint32_t>::max() - kStep || !Resize(size + kStep)) {
            break;
        }
        const std::uint32_t room = size - start;
        // The buffer still grows one step at a time, but a try whose room
        // cannot hold the length the formatter reported is not formatted.
        if (room <= needed) continue;
        // vsnprintf consumes its argument list, so each try works on a copy and `args` stays fresh
        // for the next.
        va_list attempt;
        va_copy(attempt, args);
        const int r = std::vsnprintf(data + start, room, format, attempt);
        va_end(attempt);
        if (r < 0) break;  // an encoding error: nothing is appended
        // Empty output succeeds here and must not reach the trailing-zero test below, which reads
        // data[size - 1] and would look before the new text.
        if (r == 0) {
            size = start;
            ok = true;
            break;
        }
        // The result excludes the NUL, so a length equal to the room is already cut short and
        // needs another try.
        if (static_cast<std::uint32_t>(r) >= room) {
            needed = static_cast<std::uint32_t>(r);
            continue;
        }
        size = start + static_cast<std::uint32_t>(r);
        if (data[size - 1] == '\0') --size;  // a text ending with a %c of 0
        ok = true;
        break;
    }
    va_end(args);
    // Takes back the steps added while trying; the capacity gained is kept.
    if (!ok) size = start;
    return ok;
}

// ---- Base64 -----------------------------------------------------------------

namespace {

// A character's position is its six-bit value; the decode table is derived from this order, so
// both directions stay in step.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each alphabet character, -1 for any other byte.
constexpr std::array<signed char, 256> kDecodeTable = [] {
    std::array<signed char, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return t;
}();

// Encodes into out (4 * ceil(n / 3) characters; no NUL written).
void EncodeBase64(const unsigned char* in, std::uint32_t n, char* out) {
    // Three bytes form one 24-bit number that is cut into four six-bit indexes: "Man" is 0x4D616E,
    // giving 19, 22, 5, 46 and so "TWFu".
    std::uint32_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        *out++ = kAlphabet[(v >> 18) & 63];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = kAlphabet[v & 63];
    }
    // The missing bytes of a last short group count as zero bits, and '=' fills the group up to
    // four characters: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (n - i == 1) {
        const std::uint32_t v = in[i] << 16;
        *out++ = kAlphabet[(v >> 18) & 63];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = '=';
        *out++ = '=';
    } else if (n - i == 2) {
        const std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
        *out++ = kAlphabet[(v >> 18) & 63];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = '=';
    }
}

// Computed in 64 bits, since the text is a third longer than its input and can pass the 32-bit
// range. The 16 bytes of one cipher block give 24 characters.
std::uint64_t EncodedLength(std::uint32_t n) {
    return (std::uint64_t{n} + 2) / 3 * 4;
}

// Decodes the first `length` characters of text (stopping at the first
// character outside the alphabet, '=' and white space) into out. False for a
// dangling single character or an unpadded incomplete group.
bool DecodeBase64(const char* text, std::uint32_t length, std::vector<unsigned char>& out) {
    // On a false return, bytes of the groups completed so far may remain in `out`, so callers must
    // go by the result.
    out.clear();
    out.reserve(std::size_t{length} / 4 * 3 + 3);
    std::uint32_t group = 0;
    int collected = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The first '=' ends the text and whatever follows is not read. Two collected characters
        // hold 12 bits, of which the top 8 are a byte: "TQ" is 0x4D0, shifted by 4 to 0x4D. Three
        // hold 18 bits and give two bytes, by shifts of 10 and 2. A single character has too few
        // bits for a byte.
        if (c == '=') {
            if (collected == 1) return false;
            if (collected >= 2)
                out.push_back(static_cast<unsigned char>(group >> (6 * collected - 8)));
            if (collected == 3) out.push_back(static_cast<unsigned char>(group >> 2));
            return true;
        }
        if (std::isspace(c)) continue;
        const int v = kDecodeTable[c];
        // A foreign character ends the text without being an error in itself; the return below
        // accepts what came before if its groups are complete.
        if (v < 0) break;
        group = (group << 6) | static_cast<std::uint32_t>(v);
        if (++collected == 4) {
            out.push_back(static_cast<unsigned char>(group >> 16));
            out.push_back(static_cast<unsigned char>(group >> 8));
            out.push_back(static_cast<unsigned char>(group));
            group = 0;
            collected = 0;
        }
    }
    return collected == 0;
}

}  // namespace

ZqBase64Buffer::~ZqBase64Buffer() {
    // The block must come from new[], as both functions below allocate it.
    delete[] data;
    data = nullptr;
    size = 0;
}

ZqSharedPtrT<ZqBufferBase> ZqBase64Decode(const char* text) {
    if (text == nullptr) return {};
    const std::size_t n = std::strlen(text);
    if (n > std::numeric_limits<std::uint32_t>::max()) return {};
    return ZqBase64Decode(text, static_cast<std::uint32_t>(n));
}

ZqSharedPtrT<ZqBufferBase> ZqBase64Decode(const char* text, std::uint32_t length) {
    // Null, empty, malformed and byteless input all give the same empty pointer.
    if (text == nullptr || length == 0) return {};
    std::vector<unsigned char> bytes;
    if (!DecodeBase64(text, length, bytes) || bytes.empty()) return {};
    // One extra byte holds a NUL that the size does not count, so the result can also be read as a
    // C string.
    auto* block = new char[bytes.size() + 1];
    std::memcpy(block, bytes.data(), bytes.size());
    block[bytes.size()] = '\0';
    return ZqSharedPtrT<ZqBufferBase>(
        new ZqBase64Buffer(block, static_cast<std::uint32_t>(bytes.size())));
}

ZqSharedPtrT<ZqBufferBase> ZqBase64Encode(const void* data, std::uint32_t length) {
    if (data == nullptr || length == 0) return {};
    const std::uint64_t n = EncodedLength(length);
    // The buffer's size is 32 bits wide, which limits the input to 3221225469 bytes.
    if (n > std::numeric_limits<std::uint32_t>::max()) return {};
    auto* block = new char[n + 1];
    EncodeBase64(static_cast<const unsigned char*>(data), length, block);
    block[n] = '\0';
    return ZqSharedPtrT<ZqBufferBase>(new ZqBase64Buffer(block, static_cast<std::uint32_t>(n)));
}

// ---- AES-128 text helpers -----------------------------------------------------

namespace {

constexpr std::size_t kMaxKeyText = 128;
constexpr int kBlock = 16;

struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// The encryption and decryption schedules of one key text.
class TextCipher {
public:
    // False for a missing or over-long key text or a schedule that cannot be made.
    bool Init(const char* keyText) {
        if (keyText == nullptr) return false;
        // The key text is copied into a zeroed area, of which AES-128 reads the first 16 bytes. A
        // short text is thus extended with zeros: "abc" becomes its three bytes and 13 zeros.
        const std::size_t n = std::strlen(keyText);
        if (n > kMaxKeyText) return false;
        unsigned char area[kMaxKeyText] = {};
        std::memcpy(area, keyText, n);
        encrypt_.reset(EVP_CIPHER_CTX_new());
        decrypt_.reset(EVP_CIPHER_CTX_new());
        // OpenSSL's own padding is turned off because the input arrives already padded. Left on,
        // decryption would hold back a block and the output-length test in Run would fail.
        const bool ok =
            encrypt_ && decrypt_ &&
            EVP_EncryptInit_ex(encrypt_.get(), EVP_aes_128_ecb(), nullptr, area, nullptr) == 1 &&
            EVP_DecryptInit_ex(decrypt_.get(), EVP_aes_128_ecb(), nullptr, area, nullptr) == 1 &&
            EVP_CIPHER_CTX_set_padding(encrypt_.get(), 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(decrypt_.get(), 0) == 1;
        // Reached on success and failure alike, so the key copy does not stay on the stack.
        OPENSSL_cleanse(area, sizeof(area));
        return ok;
    }

    // Enciphers or deciphers n bytes (a multiple of 16) in place, block by block.
    bool Run(bool encrypt, unsigned char* bytes, std::size_t n) {
        EVP_CIPHER_CTX* ctx = encrypt ? encrypt_.get() : decrypt_.get();
        // No final call is needed, as whole blocks without padding leave nothing pending. A
        // failure part-way leaves the earlier blocks already converted.
        for (std::size_t i = 0; i < n; i += kBlock) {
            int outLength = 0;
            const int r = encrypt
                              ? EVP_EncryptUpdate(ctx, bytes + i, &outLength, bytes + i, kBlock)
                              : EVP_DecryptUpdate(ctx, bytes + i, &outLength, bytes + i, kBlock);
            if (r != 1 || outLength != kBlock) return false;
        }
        return true;
    }

private:
    CipherCtx encrypt_;
    CipherCtx decrypt_;
};

// Wipes plain bytes held in a scratch vector before it is freed.
struct ScratchWiper {
    // A reference, so the wiper must be declared after its vector: it is then destroyed first,
    // while the bytes still exist.
    std::vector<unsigned char>& bytes;
    ~ScratchWiper() {
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

// The Base64 text of the enciphered, padded input, with its NUL.
bool EncryptToText(const char* in, std::size_t n, const char* key, std::string& out) {
    // Padding adds at most 20 bytes, so this bound keeps both the length and the padded size
    // within 32 bits.
    if (n > std::numeric_limits<std::uint32_t>::max() - 2 * kBlock) return false;
    TextCipher cipher;
    if (!cipher.Init(key)) return false;
    // Leaves room for the four length bytes and at least one zero before them: 11 bytes give one
    // block of 16, while 12 already give 32.
    const std::size_t padded = (n + 4) / kBlock * kBlock + kBlock;
    std::vector<unsigned char> bytes(padded, 0);
    ScratchWiper wiper{bytes};
    if (n != 0) std::memcpy(bytes.data(), in, n);
    const auto length = static_cast<std::uint32_t>(n);
    // The input's length goes into the last four bytes, lowest byte first, so decryption can tell
    // content from padding even when the content ends in zeros.
    for (int i = 0; i < 4; ++i) {
        bytes[padded - 4 + i] = static_cast<unsigned char>(length >> (8 * i));
    }
    if (!cipher.Run(true, bytes.data(), padded)) return false;
    // The NUL is counted in the size of `out`, so it stays part of the text or bytes that the
    // callers hand back.
    out.resize(EncodedLength(static_cast<std::uint32_t>(padded)) + 1);
    EncodeBase64(bytes.data(), static_cast<std::uint32_t>(padded), out.data());
    out.back() = '\0';
    return true;
}

// The plain bytes of Base64 text up to its first NUL.
bool DecryptFromText(const char* in, std::size_t n, const char* key,
                     std::vector<unsigned char>& out) {
    TextCipher cipher;
    if (!cipher.Init(key)) return false;
    // Cutting at the NUL accepts text with or without the terminator that encryption appends.
    const void* nul = std::memchr(in, 0, n);
    if (nul != nullptr) n = static_cast<const char*>(nul) - in;
    if (n > std::numeric_limits<std::uint32_t>::max()) return false;
    if (!DecodeBase64(in, static_cast<std::uint32_t>(n), out)) return false;
    const std::size_t d = out.size();
    // At least one whole block is required, which also keeps d - 4 below from wrapping.
    if (d == 0 || d % kBlock != 0) return false;
    if (!cipher.Run(false, out.data(), d)) return false;
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= std::uint32_t{out[d - 4 + i]} << (8 * i);
    // A length that cannot fit before its own four bytes is rejected, as a wrong key or damaged
    // text may produce; a single block allows at most 12.
    if (length > d - 4) return false;
    out.resize(length);
    return true;
}

}  // namespace

// Replaces the text only after success, and wipes the plain characters before their storage is
// given up.
bool ZqEncryptText(std::string& text, const char* key) {
    std::string out;
    if (!EncryptToText(text.data(), text.size(), key, out)) return false;
    OPENSSL_cleanse(text.data(), text.size());
    text = std::move(out);
    return true;
}

bool ZqDecryptText(std::string& text, const char* key) {
    std::vector<unsigned char> plain;
    // Set up before decrypting, so plain bytes are also wiped when a later check fails or the
    // assignment throws.
    ScratchWiper wiper{plain};
    if (!DecryptFromText(text.data(), text.size(), key, plain)) return false;
    text.assign(reinterpret_cast<const char*>(plain.data()), plain.size());
    return true;
}

bool ZqEncryptBytes(std::vector<char>& bytes, const char* key) {
    std::string out;
    if (!EncryptToText(bytes.data(), bytes.size(), key, out)) return false;
    // An empty vector may have a null data pointer, so there is nothing to wipe; it still
    // encrypts, to one block holding a length of 0.
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.assign(out.begin(), out.end());
    return true;
}

bool ZqDecryptBytes(std::vector<char>& bytes, const char* key) {
    std::vector<unsigned char> plain;
    ScratchWiper wiper{plain};
    if (!DecryptFromText(bytes.data(), bytes.size(), key, plain)) return false;
    // The result has exactly the original length, without an added NUL, and may contain zero
    // bytes.
    bytes.assign(plain.begin(), plain.end());
    return true;
}

}  // namespace ZqL
