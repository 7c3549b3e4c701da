/*
 * Keeps a login password as a salt and a derived hash, and later tests typed text by deriving
 * again with the same salt. The flag kept_ turns true only after both the salt and the hash have
 * been made, and clear() resets all three together.
 */
#include "gui/services/dialogs/LoginPassword.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>

namespace dorvane::vexa::frontend {
namespace {
// Enough stretching that a copied hash is slow to guess, little enough for an unlock.
constexpr int kIterations = 60000;
}  // namespace

void WipeText(std::wstring& text) {
    // Growing to the capacity never reallocates, and it brings leftovers beyond the current length
    // within reach: with 8 characters in a capacity of 15, all 15 are overwritten.
    text.resize(text.capacity());
    OPENSSL_cleanse(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

LoginPasswordKeeper::~LoginPasswordKeeper() {
    clear();
}

bool LoginPasswordKeeper::Hash(std::wstring_view password,
                               std::array<std::uint8_t, kHashSize>& out) const {
    // The wide characters' bytes as they are: no converted copy is left behind.
    return PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()),
                             static_cast<int>(password.size() * sizeof(wchar_t)), salt_.data(),
                             static_cast<int>(salt_.size()), kIterations, EVP_sha256(),
                             static_cast<int>(out.size()), out.data()) == 1;
}

void LoginPasswordKeeper::set(std::wstring_view password) {
    // Clearing first means a failure further down leaves nothing kept, not the previous password.
    clear();
    if (password.empty()) return;
    if (RAND_bytes(salt_.data(), static_cast<int>(salt_.size())) != 1) return;
    kept_ = Hash(password, hash_);
    if (!kept_) clear();
}

void LoginPasswordKeeper::clear() {
    OPENSSL_cleanse(salt_.data(), salt_.size());
    OPENSSL_cleanse(hash_.data(), hash_.size());
    kept_ = false;
}

bool LoginPasswordKeeper::matches(std::wstring_view typed) const {
    if (!kept_) return typed.empty();
    std::array<std::uint8_t, kHashSize> candidate{};
    const bool hashed = Hash(typed, candidate);
    // The comparison also runs after a failed derivation, so the result counts only together with
    // hashed.
    const bool same = CRYPTO_memcmp(candidate.data(), hash_.data(), kHashSize) == 0;
    OPENSSL_cleanse(candidate.data(), candidate.size());
    return hashed && same;
}

}  // namespace dorvane::vexa::frontend
