/*
 * Performs a blocking GET on top of asynchronous Boost.Asio and Beast operations, so that each
 * network step can be given a deadline. HttpGetUrl splits the URL and passes the parts to
 * HttpGetText, which checks them with ToTarget and runs one Request per hop until a 2xx answer, a
 * failure or the redirect limit. Request::Get resolves, connects and, for https, does the TLS
 * handshake, then Exchange sends the request and reads the response. RunUntil drives every one of
 * these steps, and a single deadline for the whole call caps them all.
 */
#include "api/util/HttpGet.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <functional>

#include "api/util/LogText.h"
#include "api/util/TextParse.h"
#include "platform/DebugOutput.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::api {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko)";

// Control characters and blanks would let a URL add header lines to the request.
bool IsCleanText(std::string_view text) {
    for (const char c : text) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // would be refused as blanks.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

struct Target {
    bool secure;
    std::string host;
    int port;
    std::string path;
};

// Runs the io_context until the step started before it completes or `deadline` passes; on the
// deadline `abort` cancels the step, whose handler then still runs.
bool RunUntil(asio::io_context& io, Clock::time_point deadline, const bool& done,
              const std::function<void()>& abort) {
    // An io_context that has run out of work stays stopped, and without a restart the next run
    // would return at once.
    io.restart();
    io.run_until(deadline);
    if (done) return true;
    // The handlers write to the caller's locals by reference. Running on until the cancelled
    // handler has been called keeps it from firing after those locals are gone. The step counts as
    // failed even if it completes during this last run.
    abort();
    io.restart();
    io.run();
    return false;
}

class Request {
public:
    // `callBy` ends every step, whatever the step's own time-out says.
    Request(const HttpGetOptions& options, Clock::time_point callBy)
        : m_options(options), m_callBy(callBy) {}

    // The response, or empty on any failure. `location` receives a redirect's target.
    std::optional<http::response<http::string_body>> Get(const Target& target) {
        tcp::resolver resolver(m_io);
        tcp::socket socket(m_io);
        // One deadline covers name resolution and connecting together, not each of them.
        const Clock::time_point connectBy = By(m_options.connectTimeout);
        auto abortConnect = [&] {
            resolver.cancel();
            error_code ignored;
            socket.close(ignored);
        };
        bool done = false;
        error_code failure;
        tcp::resolver::results_type endpoints;
        resolver.async_resolve(target.host, std::to_string(target.port),
                               [&](const error_code& ec, tcp::resolver::results_type results) {
                                   failure = ec;
                                   endpoints = std::move(results);
                                   done = true;
                               });
        if (!RunUntil(m_io, connectBy, done, abortConnect) || failure) return std::nullopt;
        // `done` must be reset before every step. Left true from the resolve, it would make a
        // connect that ran out of time look finished, with its handler still pending.
        done = false;
        asio::async_connect(socket, endpoints, [&](const error_code& ec, const tcp::endpoint&) {
            failure = ec;
            done = true;
        });
        if (!RunUntil(m_io, connectBy, done, abortConnect) || failure) return std::nullopt;

        if (!target.secure) return Exchange(socket, socket, target);
        asio::ssl::context context(asio::ssl::context::tls_client);
        context.set_verify_mode(asio::ssl::verify_peer);
        error_code loaded;
        // A CA file replaces the system's certificates for this request; the two are not combined.
        if (m_options.caFile.empty()) {
            context.set_default_verify_paths(loaded);
        } else {
            context.load_verify_file(m_options.caFile, loaded);
        }
        if (loaded) return std::nullopt;
        // The TLS stream refers to `socket` rather than owning it, so closing the socket also
        // aborts the handshake, and `socket` must outlive the stream.
        asio::ssl::stream<tcp::socket&> tls(socket, context);
        SSL* ssl = tls.native_handle();
        // Parsing serves only to tell an IP literal from a name. verify_peer by itself checks the
        // certificate chain, not whom it was issued to, so the expected address or name has to be
        // set before the handshake. A name is also sent as SNI, which does not allow IP literals.
        error_code isAddress;
        asio::ip::make_address(target.host, isAddress);
        if (!isAddress) {
            if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), target.host.c_str()) != 1) {
                return std::nullopt;
            }
        } else if (SSL_set_tlsext_host_name(ssl, target.host.c_str()) != 1 ||
                   SSL_set1_host(ssl, target.host.c_str()) != 1) {
            return std::nullopt;
        }
        done = false;
        tls.async_handshake(asio::ssl::stream_base::client, [&](const error_code& ec) {
            failure = ec;
            done = true;
        });
        // The handshake gets a response time-out of its own; Exchange starts a fresh one
        // afterwards.
        const Clock::time_point handshakeBy = By(m_options.responseTimeout);
        if (!RunUntil(m_io, handshakeBy, done, abortConnect) || failure) return std::nullopt;
        return Exchange(tls, socket, target);
    }

private:
    // The earlier of the step's own limit and the end of the whole call: a 30 s time-out with 4 s
    // of the call left gives 4 s.
    Clock::time_point By(std::chrono::milliseconds timeout) const {
        return std::min(Clock::now() + timeout, m_callBy);
    }

    // Works on the plain socket and on the TLS stream alike. `socket` is the transport under
    // `stream`, or the same object for http, and closing it cancels a pending read or write on
    // either. Writing, header and body share the one deadline `by`.
    template <typename Stream>
    std::optional<http::response<http::string_body>> Exchange(Stream& stream, tcp::socket& socket,
                                                              const Target& target) {
        const Clock::time_point by = By(m_options.responseTimeout);
        auto abort = [&] {
            error_code ignored;
            socket.close(ignored);
        };
        http::request<http::empty_body> request(http::verb::get, target.path, 11);
        // The Host field names the port only when it differs from the scheme's default, so https
        // on 443 sends the bare host and on 8443 "host:8443".
        const bool defaultPort = target.port == (target.secure ? 443 : 80);
        request.set(http::field::host,
                    defaultPort ? target.host : target.host + ":" + std::to_string(target.port));
        request.set(http::field::user_agent, kUserAgent);
        // Each connection serves one request, so the server is asked to close it after the
        // response.
        request.set(http::field::connection, "close");
        bool done = false;
        error_code failure;
        http::async_write(stream, request, [&](const error_code& ec, std::size_t) {
            failure = ec;
            done = true;
        });
        if (!RunUntil(m_io, by, done, abort) || failure) return std::nullopt;
        boost::beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        parser.body_limit(m_options.maxBody);
        done = false;
        http::async_read_header(stream, buffer, parser, [&](const error_code& ec, std::size_t) {
            failure = ec;
            done = true;
        });
        if (!RunUntil(m_io, by, done, abort) || failure) return std::nullopt;
        // This boost's parser does not hold a declared length to the body limit (and the body
        // reserves that length): check it before reading on.
        const boost::optional<std::uint64_t> declared = parser.content_length();
        if (declared && *declared > m_options.maxBody) return std::nullopt;
        // A response without a body, such as a 204, is already complete after its header.
        if (!parser.is_done()) {
            done = false;
            http::async_read(stream, buffer, parser, [&](const error_code& ec, std::size_t) {
                failure = ec;
                done = true;
            });
            if (!RunUntil(m_io, by, done, abort) || failure) return std::nullopt;
        }
        // Chunked bodies, and those that end when the connection closes, declare no length, so the
        // size is checked once more on what was received.
        if (parser.get().body().size() > m_options.maxBody) return std::nullopt;
        return parser.release();
    }

    // Held by reference: the options must outlive the Request.
    const HttpGetOptions& m_options;
    const Clock::time_point m_callBy;
    // Outlives the resolver, socket and streams that use it, since those are locals of Get.
    asio::io_context m_io;
};

// Checks the parts before they reach a request line or the resolver: the host must not be empty,
// the path must start with '/', neither may hold blanks or control characters, and the port must
// lie in 1 to 65535.
std::optional<Target> ToTarget(const UrlParts& parts) {
    Target target{parts.secure, ::vexa::platform::WideToUtf8(parts.host), parts.port,
                  ::vexa::platform::WideToUtf8(parts.path)};
    if (target.host.empty() || target.path.empty() || target.path.front() != '/' ||
        !IsCleanText(target.host) || !IsCleanText(target.path) || target.port < 1 ||
        target.port > 65535) {
        return std::nullopt;
    }
    return target;
}

void Debug(const std::string& text) {
    ::vexa::platform::OutputDebugStringA(text.c_str());
}

}  // namespace

HttpGetOptions DefaultHttpGetOptions() {
    HttpGetOptions options;
    const ::vexa::platform::IniFile settings = ::vexa::platform::ReadSettingsFile();
    options.caFile = settings.GetString("HTTP", "CAFile");
    // The setting counts whole seconds, so the built-in default is converted from milliseconds to
    // 30 before it is passed as the fallback.
    options.fetchTimeout = std::chrono::seconds(settings.GetInt(
        "HTTP", "FetchTimeout",
        std::chrono::duration_cast<std::chrono::seconds>(options.fetchTimeout).count(), 1, 3600));
    return options;
}

std::optional<UrlParts> SplitUrl(std::wstring_view url) {
    UrlParts parts;
    std::wstring_view rest;
    if (url.substr(0, 8) == L"https://") {
        parts.secure = true;
        parts.port = 443;
        rest = url.substr(8);
    } else if (url.substr(0, 7) == L"http://") {
        parts.port = 80;
        rest = url.substr(7);
    } else {
        return std::nullopt;
    }
    const std::size_t slash = rest.find(L'/');
    const std::wstring_view authority = rest.substr(0, slash);
    parts.path = slash == std::wstring_view::npos ? L"/" : std::wstring(rest.substr(slash));
    const std::size_t colon = authority.find(L':');
    parts.host = std::wstring(authority.substr(0, colon));
    if (colon != std::wstring_view::npos) {
        // A port that is not a number fails the whole URL rather than guessing one.
        const std::optional<std::int32_t> port = ParseIntText(authority.substr(colon + 1));
        if (!port || *port < 1 || *port > 65535) return std::nullopt;
        parts.port = *port;
    }
    if (parts.host.empty()) return std::nullopt;
    return parts;
}

int HttpGetUrl(std::wstring_view url, std::string& body) {
    return HttpGetUrl(url, body, DefaultHttpGetOptions());
}

int HttpGetUrl(std::wstring_view url, std::string& body, const HttpGetOptions& options) {
    body.clear();
    const std::optional<UrlParts> parts = SplitUrl(url);
    if (!parts) return 0;
    const std::wstring line = L"text:[" + LogValue(url) + L"] result host:[" +
                              LogValue(parts->host) + L"] port:[" + std::to_wstring(parts->port) +
                              L"]  object_name:[" + LogValue(parts->path) + L"]\n";
    ::vexa::platform::OutputDebugStringW(line.c_str());
    return HttpGetText(parts->secure, parts->host, parts->port, parts->path, body, options);
}

int HttpGetText(bool secure, std::wstring_view host, int port, std::wstring_view path,
                std::string& body) {
    // The settings file is read anew on each call without options; passing options avoids that.
    return HttpGetText(secure, host, port, path, body, DefaultHttpGetOptions());
}

int HttpGetText(bool secure, std::wstring_view host, int port, std::wstring_view path,
                std::string& body, const HttpGetOptions& options) {
    body.clear();
    // One deadline for the whole call: a server that stays just inside each step's time-out,
    // redirect after redirect, must not hold the caller for the sum of them.
    const Clock::time_point callBy = Clock::now() + options.fetchTimeout;
    std::optional<Target> target =
        ToTarget(UrlParts{secure, std::wstring(host), port, std::wstring(path)});
    try {
        // The first request is hop 0, so a limit of 5 redirects allows six requests. An empty
        // target, from parts that ToTarget rejected, ends the loop with 0.
        for (int hop = 0; target && hop <= options.maxRedirects; ++hop) {
            Request request(options, callBy);
            std::optional<http::response<http::string_body>> response = request.Get(*target);
            if (!response) {
                Debug("VEXAAPP: HTTP GET failed: " + LogValue(target->host + target->path));
                return 0;
            }
            const unsigned status = response->result_int();
            if (status >= 200 && status < 300) {
                body = std::move(response->body());
                // A 2xx answer with an empty body returns 0 as well, the same value as a failure.
                return static_cast<int>(body.size());
            }
            const auto location = response->find(http::field::location);
            const bool redirect =
                status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
            if (!redirect || location == response->end()) {
                Debug("VEXAAPP: HTTP GET status " + std::to_string(status) + ": " +
                      LogValue(target->host + target->path));
                return 0;
            }
            const std::string next(location->value());
            // An absolute path keeps the scheme, host and port of the current target. A Location
            // starting with "//" names another host, so it goes to SplitUrl, which refuses it for
            // lack of a scheme.
            if (!next.empty() && next.front() == '/' && next.substr(0, 2) != "//") {
                // This path does not pass through ToTarget, so the check for blanks and control
                // characters is repeated here.
                if (!IsCleanText(next)) return 0;
                target->path = next;
                continue;
            }
            const std::optional<UrlParts> parts = SplitUrl(::vexa::platform::Utf8ToWide(next));
            // Moving from http to https is allowed, the reverse is not, as it would drop the
            // encryption the caller asked for.
            if (!parts || (target->secure && !parts->secure)) {
                Debug("VEXAAPP: HTTP GET redirect refused: " + LogValue(next));
                return 0;
            }
            target = ToTarget(*parts);
        }
    } catch (const std::exception& e) {
        Debug(std::string("VEXAAPP: HTTP GET failed: ") + e.what());
        // Keeps the rule that a result of 0 comes with an empty body, whatever step threw.
        body.clear();
    }
    return 0;
}

}  // namespace dorvane::vexa::api
