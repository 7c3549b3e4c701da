/*
 * Checks what a ZqIOSSLContext leaves in its OpenSSL SSL_CTX for a client and for a server:
 * options, cipher list, certificate and verify mode. The cases read the native handle back through
 * small helpers, and cipher lists are compared with those of a plain SSL_CTX set up directly, so
 * the expectations follow the installed library. Version limits are also tried in real handshakes
 * between two SSL objects joined in memory. The last case goes through ZqIOManager, which keeps a
 * context for each side once its file has loaded.
 */
#include "client/io/ZqIOSSLContext.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "client/io/ZqIOManager.h"
#include "tests/io/TestCertificates.h"

namespace ZqL::IO {
namespace {

using test::TestCertificates;

// TLS 1.3 is not in the mask: no version name governs it, and its bit is checked separately.
constexpr std::uint64_t kVersionBits = SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1 | SSL_OP_NO_TLSv1_2;

std::uint64_t Options(ZqIOSSLContext& context) {
    return SSL_CTX_get_options(context.GetContext().native_handle());
}

std::vector<std::string> CipherNames(SSL_CTX* handle) {
    std::vector<std::string> names;
    // The stack belongs to the context and must not be freed here. Its order is the preference
    // order, so comparing the returned vectors checks the order too.
    STACK_OF(SSL_CIPHER)* list = SSL_CTX_get_ciphers(handle);
    for (int i = 0; i < sk_SSL_CIPHER_num(list); ++i) {
        names.emplace_back(SSL_CIPHER_get_name(sk_SSL_CIPHER_value(list, i)));
    }
    return names;
}

// What the library makes of `list` (its own default when null).
std::vector<std::string> LibraryCiphers(const char* list) {
    SSL_CTX* handle = SSL_CTX_new(TLS_server_method());
    // This call governs the suites up to TLS 1.2. The TLS 1.3 suites are configured separately and
    // appear in the result for any list.
    if (list != nullptr) SSL_CTX_set_cipher_list(handle, list);
    std::vector<std::string> names = CipherNames(handle);
    SSL_CTX_free(handle);
    return names;
}

// A handshake in memory between `server` and a client that speaks at most
// `maxVersion`; the version agreed, or 0 when the handshake failed.
int HandshakeVersion(SSL_CTX* server, int maxVersion) {
    SSL_CTX* clientHandle = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_max_proto_version(clientHandle, maxVersion);
    SSL* client = SSL_new(clientHandle);
    SSL* accepting = SSL_new(server);
    BIO* clientEnd = nullptr;
    BIO* serverEnd = nullptr;
    BIO_new_bio_pair(&clientEnd, 0, &serverEnd, 0);
    // One BIO serves for reading and writing; SSL_set_bio then takes a single reference, so
    // SSL_free releases it with the connection.
    SSL_set_bio(client, clientEnd, clientEnd);
    SSL_set_bio(accepting, serverEnd, serverEnd);
    SSL_set_connect_state(client);
    SSL_set_accept_state(accepting);
    bool clientDone = false;
    bool serverDone = false;
    bool failed = false;
    // Advances one side as far as it can go. Wanting to read or write only means that the other
    // side has to run next; any other error ends the whole exchange.
    auto step = [&failed](SSL* ssl, bool& done) {
        if (done || failed) return;
        const int r = SSL_do_handshake(ssl);
        // SSL_get_error also looks at this thread's error queue, so it has to follow the handshake
        // call directly.
        const int e = SSL_get_error(ssl, r);
        if (r == 1) {
            done = true;
        } else if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
            failed = true;
        }
    };
    // The client goes first because the server waits for its hello. The round limit keeps two
    // sides that wait for each other from looping for ever.
    for (int round = 0; round < 20 && !failed && !(clientDone && serverDone); ++round) {
        step(client, clientDone);
        step(accepting, serverDone);
    }
    // Both flags are needed: in TLS 1.3 the client finishes before the server has read its last
    // message.
    const int version = clientDone && serverDone ? SSL_version(accepting) : 0;
    SSL_free(client);
    SSL_free(accepting);
    SSL_CTX_free(clientHandle);
    // A refused handshake leaves entries in the thread's error queue, which could make a later
    // SSL_get_error report the wrong cause.
    ERR_clear_error();
    return version;
}

TEST(ZqIOSSLContextTest, ClientContextsKeepTheLibraryDefaults) {
    // 1, 2 and -1 all give a client, so the mode is not matched against one client number.
    for (const std::int32_t mode : {1, 2, -1}) {
        ZqIOSSLContext context({}, mode);
        EXPECT_TRUE(context.IsClient()) << mode;
        EXPECT_EQ(SSL_CTX_get_ssl_method(context.GetContext().native_handle()),
                  TLS_client_method());
        const std::uint64_t options = Options(context);
        EXPECT_NE(options & SSL_OP_NO_COMPRESSION, 0u);
        // SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS is part of SSL_OP_ALL, so a clear bit shows that a
        // client does not get that bundle, unlike a server.
        EXPECT_EQ(options & (SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS |
                             SSL_OP_NO_TLSv1_3 | kVersionBits),
                  0u);
        EXPECT_EQ(CipherNames(context.GetContext().native_handle()), LibraryCiphers(nullptr));
    }
    // The list and versions are a server's business.
    ZqIOSSLContext client({}, ZqIOSSLContext::kClient, "AES128-SHA", {});
    EXPECT_EQ(Options(client) & kVersionBits, 0u);
    EXPECT_EQ(CipherNames(client.GetContext().native_handle()), LibraryCiphers(nullptr));
}

TEST(ZqIOSSLContextTest, ServerContextPrefersItsOwnOrderAndTheDefaultList) {
    ZqIOSSLContext server({}, ZqIOSSLContext::kServer);
    EXPECT_FALSE(server.IsClient());
    EXPECT_EQ(SSL_CTX_get_ssl_method(server.GetContext().native_handle()), TLS_server_method());
    const std::uint64_t wanted =
        SSL_OP_ALL | SSL_OP_NO_SSLv3 | SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_COMPRESSION;
    EXPECT_EQ(Options(server) & wanted, wanted);
    EXPECT_EQ(Options(server) & (kVersionBits | SSL_OP_NO_TLSv1_3), 0u);
    // The default list differs from the library's own, so this shows it is in force.
    ASSERT_NE(LibraryCiphers(kZqDefaultCipherList), LibraryCiphers(nullptr));
    EXPECT_EQ(CipherNames(server.GetContext().native_handle()),
              LibraryCiphers(kZqDefaultCipherList));
}

// Each recognised name clears one refusal: {"1.0"} leaves the bits for 1.1 and 1.2 set, and all
// three names leave none.
TEST(ZqIOSSLContextTest, VersionNamesChooseWhatAServerRefuses) {
    struct Case {
        std::set<std::string> versions;
        std::uint64_t refused;
    };
    const Case cases[] = {
        {{}, kVersionBits},
        {{"1.0"}, SSL_OP_NO_TLSv1_1 | SSL_OP_NO_TLSv1_2},
        {{"1.1"}, SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_2},
        {{"1.2"}, SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1},
        {{"1.0", "1.1", "1.2"}, 0},
        // Only the exact names count.
        {{"1.3", "TLS1.2", "1.2 ", "1", "v1.1"}, kVersionBits},
    };
    for (const Case& c : cases) {
        ZqIOSSLContext server({}, ZqIOSSLContext::kServer, "", c.versions);
        const std::uint64_t options = Options(server);
        EXPECT_EQ(options & kVersionBits, c.refused) << c.versions.size();
        EXPECT_EQ(options & (SSL_OP_ALL | SSL_OP_NO_SSLv3), SSL_OP_ALL | SSL_OP_NO_SSLv3);
        // Server preference is off when a list and a version set are passed, even an empty set,
        // while the two-argument constructor turns it on.
        EXPECT_EQ(options & (SSL_OP_NO_TLSv1_3 | SSL_OP_CIPHER_SERVER_PREFERENCE), 0u);
        EXPECT_EQ(CipherNames(server.GetContext().native_handle()),
                  LibraryCiphers(kZqDefaultCipherList));
    }
}

TEST(ZqIOSSLContextTest, VersionNamesDecideTheHandshake) {
    const TestCertificates& files = TestCertificates::Get();
    ASSERT_TRUE(files.Ok());
    ZqIOSSLContext twelve({}, ZqIOSSLContext::kServer, "", {"1.2"});
    // The error code is false on success. Without a certificate the handshakes below would fail
    // whatever the version.
    ASSERT_FALSE(twelve.SetCertificateFile(files.serverFile));
    EXPECT_EQ(HandshakeVersion(twelve.GetContext().native_handle(), TLS1_2_VERSION),
              TLS1_2_VERSION);
    EXPECT_EQ(HandshakeVersion(twelve.GetContext().native_handle(), TLS1_3_VERSION),
              TLS1_3_VERSION);
    EXPECT_EQ(HandshakeVersion(twelve.GetContext().native_handle(), TLS1_1_VERSION), 0);

    ZqIOSSLContext onlyThirteen({}, ZqIOSSLContext::kServer, "", {});
    ASSERT_FALSE(onlyThirteen.SetCertificateFile(files.serverFile));
    EXPECT_EQ(HandshakeVersion(onlyThirteen.GetContext().native_handle(), TLS1_2_VERSION), 0);
    EXPECT_EQ(HandshakeVersion(onlyThirteen.GetContext().native_handle(), TLS1_3_VERSION),
              TLS1_3_VERSION);
}

TEST(ZqIOSSLContextTest, CipherListsAreTakenAsGiven) {
    const char* chosen = "ECDHE-ECDSA-AES128-GCM-SHA256";
    ZqIOSSLContext server({}, ZqIOSSLContext::kServer, chosen, {"1.2"});
    EXPECT_EQ(CipherNames(server.GetContext().native_handle()), LibraryCiphers(chosen));

    // A list the library refuses is not an error of the context and leaves
    // nothing in the library's error queue.
    ERR_clear_error();
    ZqIOSSLContext refused({}, ZqIOSSLContext::kServer, "NOT-A-CIPHER", {"1.2"});
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(ZqIOSSLContextTest, CertificateFiles) {
    const TestCertificates& files = TestCertificates::Get();
    ASSERT_TRUE(files.Ok());
    struct Case {
        std::int32_t mode;
        std::string path;
        bool loads;
        // Expected whether or not the file loads: a failed load must not turn off a client's
        // verification.
        int verifyMode;
    };
    const Case cases[] = {
        // A client verifies the server in every case: against the given file,
        // or the system's trust store without one.
        {ZqIOSSLContext::kClient, "", true, SSL_VERIFY_PEER},
        {ZqIOSSLContext::kClient, files.caFile, true, SSL_VERIFY_PEER},
        {ZqIOSSLContext::kClient, files.missingFile, false, SSL_VERIFY_PEER},
        {ZqIOSSLContext::kClient, files.garbageFile, false, SSL_VERIFY_PEER},
        // A server asks for no client certificate.
        {ZqIOSSLContext::kServer, "", true, SSL_VERIFY_NONE},
        {ZqIOSSLContext::kServer, files.serverFile, true, SSL_VERIFY_NONE},
        {ZqIOSSLContext::kServer, files.certOnlyFile, false, SSL_VERIFY_NONE},
        {ZqIOSSLContext::kServer, files.mismatchFile, false, SSL_VERIFY_NONE},
        {ZqIOSSLContext::kServer, files.lockedKeyFile, false, SSL_VERIFY_NONE},
        {ZqIOSSLContext::kServer, files.missingFile, false, SSL_VERIFY_NONE},
        {ZqIOSSLContext::kServer, files.garbageFile, false, SSL_VERIFY_NONE},
    };
    for (const Case& c : cases) {
        ZqIOSSLContext context({}, c.mode);
        const boost::system::error_code error = context.SetCertificateFile(c.path);
        EXPECT_EQ(!error, c.loads) << c.mode << " " << c.path << ": " << error.message();
        if (error) {
            // Even a missing file is reported in the SSL category, not as a system error.
            EXPECT_EQ(&error.category(), &boost::asio::error::get_ssl_category()) << c.path;
        }
        EXPECT_EQ(SSL_CTX_get_verify_mode(context.GetContext().native_handle()), c.verifyMode)
            << c.mode << " " << c.path;
    }

    // Without its key the chain still loaded: the key step failed.
    ZqIOSSLContext server({}, ZqIOSSLContext::kServer);
    // A failed call is not rolled back: the certificate stays in the context although the call
    // reports an error.
    EXPECT_TRUE(server.SetCertificateFile(files.certOnlyFile));
    EXPECT_NE(SSL_CTX_get0_certificate(server.GetContext().native_handle()), nullptr);
}

TEST(ZqIOSSLContextTest, ManagerKeepsOneContextOfEachSide) {
    const TestCertificates& files = TestCertificates::Get();
    ASSERT_TRUE(files.Ok());
    ZqSharedPtrT<ZqIOManager> manager(new ZqIOManager());

    // A failed call stores nothing, so the getter stays empty and a later call with a good file
    // can still succeed.
    EXPECT_FALSE(manager->InitClientTls(files.missingFile));
    EXPECT_FALSE(manager->GetClientTls());
    EXPECT_TRUE(manager->InitClientTls(files.caFile));
    ZqSharedPtrT<ZqIOSSLContext> client = manager->GetClientTls();
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->IsClient());
    // A context once made stays; a second call does not look at its file.
    EXPECT_TRUE(manager->InitClientTls(files.missingFile));
    EXPECT_EQ(manager->GetClientTls(), client);

    // The client context made above does not count for the server side, which starts empty.
    EXPECT_FALSE(manager->InitServerTls(files.certOnlyFile));
    EXPECT_FALSE(manager->GetServerTls());
    EXPECT_TRUE(manager->InitServerTls(files.serverFile));
    ZqSharedPtrT<ZqIOSSLContext> server = manager->GetServerTls();
    ASSERT_TRUE(server);
    EXPECT_FALSE(server->IsClient());
    EXPECT_TRUE(manager->InitServerTls(""));
    EXPECT_EQ(manager->GetServerTls(), server);
}

}  // namespace
}  // namespace ZqL::IO
