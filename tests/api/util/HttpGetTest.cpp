/*
 * Runs the HTTP client against a real server on the loopback address. The rule under test is that
 * a call returns the number of body bytes and fills the string, and that failures return 0. Plain
 * HTTP tests share one server, which the fixture starts once for the suite, while each HTTPS test
 * starts its own with the certificate it needs. Time limits are checked with pages that answer
 * slowly, and the settings test needs no server because it only reads the options.
 */
#include "api/util/HttpGet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <string>

#include "tests/api/util/LoopbackHttpServer.h"
#include "tests/foundation/TempDir.h"
#include "tests/io/TestCertificates.h"

namespace dorvane::vexa::api {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;

// Widens the text byte by byte, which is correct for ASCII only.
std::wstring Url(const char* scheme, const char* host, int port, const char* path) {
    return std::wstring(scheme, scheme + std::strlen(scheme)) + L"://" +
           std::wstring(host, host + std::strlen(host)) + L":" + std::to_wstring(port) +
           std::wstring(path, path + std::strlen(path));
}

// Sets both step limits to 5 s and leaves the other options, such as fetchTimeout and maxBody, at
// their defaults.
HttpGetOptions Quick() {
    HttpGetOptions options;
    options.connectTimeout = 5000ms;
    options.responseTimeout = 5000ms;
    return options;
}

class HttpGetTest : public ::testing::Test {
protected:
    // Starting a Python process for each test would be slow, so one server lives from the first
    // test of the suite to the last.
    static void SetUpTestSuite() { s_server = new LoopbackHttpServer(); }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    // Port 0 means that no server is running. A fatal failure in SetUp makes GoogleTest skip the
    // test body, so no request goes to port 0.
    void SetUp() override { ASSERT_NE(s_server->Port(), 0) << "python3 http.server did not start"; }
    static int Port() { return s_server->Port(); }

    static LoopbackHttpServer* s_server;
};

LoopbackHttpServer* HttpGetTest::s_server = nullptr;

struct GetCase {
    const char* path;
    std::string body;  // empty: the GET fails with 0 bytes
};

TEST_F(HttpGetTest, PagesRedirectsAndFailures) {
    const GetCase cases[] = {
        {"/ATS/page.asp", "10.0.0.1:443|10.0.0.2:443"},
        {"/chunked", "chunked body in many small pieces"},
        {"/moved", "10.0.0.1:443|10.0.0.2:443"},  // a redirect is followed
        {"/loop", ""},                            // but not for ever
        {"/missing", ""},                         // a 404 page is a failure, not a body
        {"/agent",
         "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko)"},
    };
    for (const GetCase& c : cases) {
        // The old content must be gone afterwards, even when the GET fails and the expected body
        // is empty.
        std::string body = "stale";
        const int received = HttpGetUrl(Url("http", "127.0.0.1", Port(), c.path), body, Quick());
        EXPECT_EQ(received, static_cast<int>(c.body.size())) << c.path;
        EXPECT_EQ(body, c.body) << c.path;
    }
}

TEST_F(HttpGetTest, ASilentServerRunsIntoTheTimeOut) {
    HttpGetOptions options = Quick();
    // Only the response limit is lowered. The connection itself succeeds at once, so this limit is
    // the one that has to end the call.
    options.responseTimeout = 300ms;
    std::string body;
    // The page comes after 3 s; a working time-out gives up before.
    EXPECT_EQ(HttpGetUrl(Url("http", "127.0.0.1", Port(), "/slow"), body, options), 0);
    EXPECT_TRUE(body.empty());
}

// Every step keeps its own time-out, yet one call never outlasts the fetch deadline: a server
// that stays just inside each step's time-out cannot hold a call for the sum of them.
TEST_F(HttpGetTest, OneCallEndsAtTheFetchDeadline) {
    struct SlowCase {
        const char* path;
        const char* what;
    };
    // Undisturbed, these take about 5 s, 5 s (20 * 250 ms) and 3 s. All are longer than the 2 s
    // wait below, so a call that ignored the deadline would be noticed.
    const SlowCase cases[] = {
        {"/slow-chain/5", "five redirects, each answered after 1 s"},
        {"/drip", "a 20-byte body arriving one byte every 250 ms"},
        {"/slow", "a page answered after 3 s"},
    };
    // The step limits are set to 10 s, beyond the duration of any case, which leaves fetchTimeout
    // as the only limit that can end the call in time.
    HttpGetOptions options;
    options.connectTimeout = 10s;
    options.responseTimeout = 10s;
    options.fetchTimeout = 300ms;
    for (const SlowCase& c : cases) {
        const std::wstring url = Url("http", "127.0.0.1", Port(), c.path);
        // The task borrows url and options by reference. That holds because the future from
        // std::async waits for the task in its destructor, and fetch is destroyed before url. A
        // call that overruns therefore delays the test but does not outlive its data.
        auto fetch = std::async(std::launch::async, [&url, &options] {
            std::string body = "stale";
            const int received = HttpGetUrl(url, body, options);
            return received == 0 && body.empty();
        });
        // Far beyond the 300 ms deadline, far short of what the server would take.
        const bool ended = fetch.wait_for(2s) == std::future_status::ready;
        EXPECT_TRUE(ended) << c.what;
        // get() would block on a call that is still running, so its result is read only once it
        // has ended.
        if (ended) {
            EXPECT_TRUE(fetch.get()) << c.what;
        }
    }
}

TEST(HttpGetSettingsTest, FetchDeadlineComesFromTheSettingsFile) {
    const ZqL::IO::test::TempDir config;
    ::setenv("VEXA_CONFIG_HOME", config.Path().c_str(), 1);
    struct SettingCase {
        const char* text;  // the [HTTP] section
        std::chrono::milliseconds expected;
    };
    // The value is in seconds. Zero and text that is not a number do not switch the deadline off;
    // they fall back to the 30 s default.
    const SettingCase cases[] = {
        {"", 30s},  // the default
        {"FetchTimeout = 7\n", 7s},
        {"FetchTimeout = 0\n", 30s},
        {"FetchTimeout = soon\n", 30s},
    };
    for (const SettingCase& c : cases) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the options are read. The file is rewritten for each case, so
        // DefaultHttpGetOptions must not keep the value of an earlier call.
        std::ofstream(config.File("VEXA.ini")) << "[HTTP]\n" << c.text;
        EXPECT_EQ(DefaultHttpGetOptions().fetchTimeout, c.expected) << c.text;
    }
    ::unsetenv("VEXA_CONFIG_HOME");
}

TEST_F(HttpGetTest, BodyBeyondTheCapIsRefused) {
    HttpGetOptions options = Quick();
    // The page is 25 bytes long. A body above the cap is refused as a whole, not cut to 8 bytes.
    options.maxBody = 8;
    std::string body;
    EXPECT_EQ(HttpGetUrl(Url("http", "127.0.0.1", Port(), "/ATS/page.asp"), body, options), 0);
    EXPECT_EQ(HttpGetUrl(Url("http", "127.0.0.1", Port(), "/big-chunked"), body, options), 0);
    // The body is exactly 100 bytes, so the cap is inclusive: a body that just reaches it is
    // accepted.
    options.maxBody = 100;
    EXPECT_EQ(HttpGetUrl(Url("http", "127.0.0.1", Port(), "/big-chunked"), body, options), 100);
}

TEST_F(HttpGetTest, OtherSchemesAndClosedPortsGiveNothing) {
    std::string body = "stale";
    // The scheme is refused even though host and path look usable, and the stale text is cleared
    // as with other failures.
    EXPECT_EQ(HttpGetUrl(L"ftp://127.0.0.1/ATS/page.asp", body, Quick()), 0);
    EXPECT_TRUE(body.empty());
    // A header line smuggled into the path never reaches the server.
    EXPECT_EQ(HttpGetText(false, L"127.0.0.1", Port(), L"/ATS/page.asp\r\nX: y", body, Quick()), 0);
}

TEST(HttpsGetTest, VerifiesTheServerAgainstTheConfiguredCa) {
    const auto& certificates = ZqL::IO::test::TestCertificates::Get();
    ASSERT_TRUE(certificates.Ok());
    LoopbackHttpServer server(certificates.serverFile);
    ASSERT_NE(server.Port(), 0);
    HttpGetOptions options = Quick();
    options.caFile = certificates.caFile;
    std::string body;
    EXPECT_EQ(HttpGetUrl(Url("https", "127.0.0.1", server.Port(), "/ATS/page.asp"), body, options),
              25);
    EXPECT_EQ(body, "10.0.0.1:443|10.0.0.2:443");
    // The same server is reached by name here and by address above, so its certificate has to be
    // valid for both. The body of /chunked is 33 bytes long.
    EXPECT_EQ(HttpGetUrl(Url("https", "localhost", server.Port(), "/chunked"), body, options), 33);

    // A server whose certificate the client does not trust is refused.
    options.caFile = certificates.otherCaFile;
    EXPECT_EQ(HttpGetUrl(Url("https", "127.0.0.1", server.Port(), "/ATS/page.asp"), body, options),
              0);
    // The previous successful call left 33 bytes in body, so this shows that a refused handshake
    // clears them.
    EXPECT_TRUE(body.empty());
    // So is a missing CA file.
    options.caFile = certificates.missingFile;
    EXPECT_EQ(HttpGetUrl(Url("https", "127.0.0.1", server.Port(), "/ATS/page.asp"), body, options),
              0);
}

TEST(HttpsGetTest, ACertificateForAnotherHostIsRefused) {
    const auto& certificates = ZqL::IO::test::TestCertificates::Get();
    ASSERT_TRUE(certificates.Ok());
    // The client keeps the caFile that was accepted in the test above. What changes is the
    // certificate the server presents.
    LoopbackHttpServer server(certificates.wrongHostFile);
    ASSERT_NE(server.Port(), 0);
    HttpGetOptions options = Quick();
    options.caFile = certificates.caFile;
    std::string body;
    EXPECT_EQ(HttpGetUrl(Url("https", "127.0.0.1", server.Port(), "/ATS/page.asp"), body, options),
              0);
}

}  // namespace
}  // namespace dorvane::vexa::api
