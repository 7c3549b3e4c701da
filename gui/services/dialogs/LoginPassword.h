#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// Secrets of the login: wiping typed passwords and codes, and keeping the login password only
// as a salted hash for the idle lock to check a typed password against.
namespace dorvane::vexa::frontend {

// Overwrites the whole buffer of `text` (not only the characters in use), then empties it.
void WipeText(std::wstring& text);

// Holds a wide text and wipes it when it goes; for passwords and codes read from a window.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::wstring text) : text_(std::move(text)) {}
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText() { WipeText(text_); }

    std::wstring& value() { return text_; }
    const std::wstring& value() const { return text_; }
    const wchar_t* c_str() const { return text_.c_str(); }
    bool empty() const { return text_.empty(); }

private:
    std::wstring text_;
};

// The password the user logged in with, as a salted PBKDF2-HMAC-SHA256 hash. The clear text
// is never kept.
class LoginPasswordKeeper {
public:
    LoginPasswordKeeper() = default;
    LoginPasswordKeeper(const LoginPasswordKeeper&) = delete;
    LoginPasswordKeeper& operator=(const LoginPasswordKeeper&) = delete;
    ~LoginPasswordKeeper();

    // Replaces what is kept with a fresh salt. An empty password keeps nothing.
    void set(std::wstring_view password);
    void clear();
    bool isEmpty() const { return !kept_; }
    // True when `typed` is the kept password exactly (case and length); when nothing is
    // kept, only an empty text matches. The hashes are compared in constant time.
    bool matches(std::wstring_view typed) const;

private:
    static constexpr std::size_t kSaltSize = 16;
    static constexpr std::size_t kHashSize = 32;
    bool Hash(std::wstring_view password, std::array<std::uint8_t, kHashSize>& out) const;

    std::array<std::uint8_t, kSaltSize> salt_{};
    std::array<std::uint8_t, kHashSize> hash_{};
    bool kept_ = false;
};

}  // namespace dorvane::vexa::frontend
