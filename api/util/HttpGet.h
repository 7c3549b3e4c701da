#pragma once
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A minimal HTTP/HTTPS GET for the address pages and the agent's URL fetch. Certificates are
// always verified (system store, or the CA file a setting names) together with the host name;
// redirects are followed a few times (never from https to http); chunked bodies are decoded; a
// status other than 2xx is a failure. Every failure reads as 0 bytes and an empty body.
namespace dorvane::vexa::api {

struct HttpGetOptions {
    std::string caFile;  // PEM; empty: the system's trusted certificates
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds responseTimeout{30000};  // sending and the whole response
    // The whole call, every redirect included; each step above also ends by this deadline.
    std::chrono::milliseconds fetchTimeout{30000};
    std::size_t maxBody = 32 * 1024 * 1024;
    int maxRedirects = 5;
};

// Defaults with the CA file of the settings file's key "CAFile" in section "HTTP".
HttpGetOptions DefaultHttpGetOptions();

struct UrlParts {
    bool secure = false;
    std::wstring host;
    int port = 0;
    std::wstring path;  // "/" when the URL has none
};

// "http://host[:port][/path]" or "https://..."; empty for another scheme, an empty host or a
// port that is not a number from 1 to 65535.
std::optional<UrlParts> SplitUrl(std::wstring_view url);

// Bytes of the body received; the body replaces `body`.
int HttpGetUrl(std::wstring_view url, std::string& body);
int HttpGetUrl(std::wstring_view url, std::string& body, const HttpGetOptions& options);
int HttpGetText(bool secure, std::wstring_view host, int port, std::wstring_view path,
                std::string& body);
int HttpGetText(bool secure, std::wstring_view host, int port, std::wstring_view path,
                std::string& body, const HttpGetOptions& options);

}  // namespace dorvane::vexa::api
