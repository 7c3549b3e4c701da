/*
 * Runs TLS client sockets against a listener on a second IO side, against raw loopback peers that
 * stay silent, and runs the openssl program against the listener. A test typically serves a
 * certificate, tells the client's manager which CA to trust, connects, and then compares the
 * endpoint's events. "open:0:1" comes only after the handshake and its certificate checks; a
 * failed handshake gives "open:<error>:0" followed by "close:<error>". Client and server have
 * separate work threads, and each endpoint's sends run on the thread of its own side.
 */
#include "client/io/ZqAsyncSSLSocket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/error.hpp>
#include <mutex>
#include <string>
#include <vector>

#include "client/io/ZqIOSocketProperty.h"
#include "client/protocol/KVXFieldType.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "tests/io/ListenerTestSupport.h"
#include "tests/io/TestCertificates.h"

// POSIX leaves this declaration to the program. It is passed to posix_spawnp so that the child
// inherits the environment.
extern char** environ;

namespace ZqL::IO {
namespace {

using test::IOSide;
using test::ListeningSide;
using test::LoopbackPeer;
using test::RecordingEndpoint;
using test::TestCertificates;
using test::TestClock;

// Kept as text because it is compared with codes that went through std::to_string.
const std::string kAborted = std::to_string(boost::asio::error::operation_aborted);

// The error a failed open reported: "open:<error>:0" as the first event,
// then "close:<error>" and nothing else. 0 when the log is otherwise.
int FailedOpenError(RecordingEndpoint& endpoint) {
    // The close is the last event of a failed open, so once it is logged the whole log can be
    // compared.
    if (!endpoint.log.WaitForPrefix("close:")) return 0;
    const int value = endpoint.openError.value();
    const std::string error = std::to_string(value);
    if (endpoint.log.Events() !=
        std::vector<std::string>{"open:" + error + ":0", "close:" + error}) {
        // Callers expect a nonzero code, so 0 makes them fail both when no close came and when the
        // events were others, such as an open that succeeded.
        return 0;
    }
    return value;
}

bool IsVerifyFailure(int error) {
    // Going through unsigned int stops sign extension: where unsigned long has 64 bits, -1 becomes
    // 0xFFFFFFFF and not 0xFFFFFFFFFFFFFFFF, so no stray high bits reach the macros.
    const auto code = static_cast<unsigned long>(static_cast<unsigned int>(error));
    // OpenSSL packs a library and a reason into one code, and reason numbers can repeat between
    // libraries, so both parts are compared.
    return ERR_GET_LIB(code) == ERR_LIB_SSL &&
           ERR_GET_REASON(code) == SSL_R_CERTIFICATE_VERIFY_FAILED;
}

// True once a server-side endpoint reported a failed open and its close.
bool ServerOpenFailed(ListeningSide& server) {
    return server.io.work.WaitUntil([&] {
        for (auto& e : server.handler.endpoints) {
            const std::vector<std::string> events = e->log.Events();
            // Endpoints whose accept is still pending have no events and are skipped by the size
            // test. A good connection that ended, {"open:0:1", "close:0"}, has the right size and
            // prefixes too; just the exact comparison rejects it. rfind with position 0 is a
            // "starts with" test.
            if (events.size() == 2 && events[0] != "open:0:1" && events[0].rfind("open:", 0) == 0 &&
                events[1].rfind("close:", 0) == 0) {
                return true;
            }
        }
        return false;
    });
}

class ZqAsyncSSLSocketTest : public testing::Test {
protected:
    void SetUp() override {
        // Ok() is false when a key, a certificate or one of the PEM files could not be made; the
        // tests would then fail for reasons unrelated to sockets.
        ASSERT_TRUE(files.Ok());
        ASSERT_TRUE(client.started);
    }

    // A TLS listener serving `certificateFile`, open.
    std::unique_ptr<ListeningSide> Serve(const std::string& certificateFile) {
        auto side = std::make_unique<ListeningSide>(true, certificateFile);
        // EXPECT and not ASSERT, because gtest's fatal checks can be used only in functions that
        // return void.
        EXPECT_TRUE(side->ready);
        EXPECT_TRUE(side->Open());
        return side;
    }

    // One set for the whole process, so the keys are not generated again for each test.
    const TestCertificates& files = TestCertificates::Get();
    IOSide client;
};

TEST_F(ZqAsyncSSLSocketTest, BytesTravelBothWaysAfterTheHandshake) {
    auto server = Serve(files.serverFile);
    ASSERT_TRUE(client.manager->InitClientTls(files.caFile));
    RecordingEndpoint& endpoint = client.Endpoint();
    ZqSharedPtrT<ZqIODevice> socket = client.Connect(endpoint, server->address, true);
    // The `true` passed to Connect asks for TLS. The cast proves that a TLS socket was made, since
    // a plain one would carry the same bytes.
    ASSERT_NE(dynamic_cast<ZqAsyncSSLSocket*>(socket.Get()), nullptr);
    ASSERT_TRUE(endpoint.log.WaitFor("open:0:1"));
    ASSERT_TRUE(server->WaitEndpoints("open:0:1", 1));
    RecordingEndpoint* accepted = server->EndpointsWith("open:0:1").front();

    // Send returns true on an open socket; it is not an error code like the one Attach returns.
    ASSERT_TRUE(client.work.Run([&] { EXPECT_TRUE(endpoint.Send("ping", 4)); }));
    ASSERT_TRUE(accepted->WaitReceived(4));
    EXPECT_EQ(accepted->Received(), "ping");
    const std::string big(50000, 'q');  // more than one receive buffer
    ASSERT_TRUE(
        server->io.work.Run([&] { accepted->Send(big.data(), static_cast<int>(big.size())); }));
    ASSERT_TRUE(endpoint.WaitReceived(big.size()));
    EXPECT_EQ(endpoint.Received(), big);
    // A TLS record holds at most 16384 plain bytes, so 50000 bytes need at least four, yet the
    // sender hears of a single record of 50000.
    ASSERT_TRUE(accepted->log.WaitFor("sent:50000"));
    EXPECT_EQ(endpoint.log.Events().front(), "open:0:1");
    EXPECT_EQ(accepted->log.Events().front(), "open:0:1");
    ASSERT_TRUE(client.work.Run([] {}));
    // The counts are of plain bytes, before encryption and after decryption.
    EXPECT_EQ(socket->GetStat()->GetBytesRead(), big.size());
    EXPECT_EQ(client.manager->GetClientStat()->GetBytesWritten(), 4u);
}

TEST_F(ZqAsyncSSLSocketTest, KvxMessagesTravelBothWays) {
    ZqSharedPtrT<KVX::KVXFieldTypeManager> types(new KVX::KVXFieldTypeManager());
    ZqSharedPtrT<KVX::KVXMessageArchive> archive(new KVX::KVXBinaryMessageArchive());
    // Both sides share this protocol and archive, so a message is encoded and decoded with the
    // same types.
    KVX::KVXProtocol* protocol = types->AddProtocol("P", 17);
    KVX::KVXMapFieldType* head = protocol->CreateStructType(1, "Head", 0);
    head->AddIntField(0, "Tag");
    KVX::KVXMapFieldType* body = protocol->CreateStructType(2, "Text", 0);
    body->AddStringField(0, "Text");
    KVX::KVXMessageType* simple = protocol->CreateMessageType(21, "Simple", 0);
    // The body becomes the second struct under a message's root, which is why the text is reached
    // through GetStructAt(1) below, while the tag is reached through GetHead().
    simple->SetHeadBody(head, body);

    ListeningSide server(true, files.serverFile);
    ASSERT_TRUE(server.ready);
    // `factory` and `prepare` are set before Open, because the listener may create its accepted
    // sockets as soon as it opens. The references captured here stay valid: `types` and `archive`
    // are declared before `server` and so outlive it.
    server.handler.factory = [&](test::AcceptingHandler& h) {
        return h.CreateAcceptedSocket(types, archive, true);
    };
    // The server answers each message with the same tag and a new text.
    server.handler.prepare = [&](RecordingEndpoint& e) {
        // The endpoint is captured by reference in its own callback, so the callback must not
        // outlive it. `simple` is a plain pointer, copied.
        e.onInput = [&e, simple](ZqIORecord* item, bool*) {
            // Records of other types also arrive here, such as the one that ends the connection,
            // and carry no message to cast to.
            if (item->type != kZqIORecordMessage) return;
            auto* m = dynamic_cast<KVX::KVXMessage*>(
                static_cast<ZqIOMessageRecord*>(item)->message.Get());
            if (m == nullptr) return;
            ZqSharedPtrT<KVX::KVXMessage> reply = simple->CreateMessage();
            reply->GetHead().SetIntFieldAt(0, m->GetHead().GetInt("Tag"));
            const std::string text = std::string("re: ") + m->GetRoot().GetStructAt(1).GetTextAt(0);
            reply->GetRoot().GetStructAt(1).SetTextFieldAt(0, text.c_str());
            // The reference count lives in the object, so a second pointer built from the raw one
            // shares it, and the message survives `reply` going out of scope.
            e.Send(ZqSharedPtrT<ZqSharedObject>(reply.Get()));
        };
    };
    ASSERT_TRUE(server.Open());
    ASSERT_TRUE(client.manager->InitClientTls(files.caFile));

    RecordingEndpoint& endpoint = client.Endpoint();
    // `replies` is filled on the client's work thread and read on the test thread, so both take
    // this lock.
    std::mutex lock;
    std::vector<std::string> replies;
    endpoint.onInput = [&](ZqIORecord* item, bool*) {
        if (item->type != kZqIORecordMessage) return;
        auto* m =
            dynamic_cast<KVX::KVXMessage*>(static_cast<ZqIOMessageRecord*>(item)->message.Get());
        if (m == nullptr) return;
        std::lock_guard<std::mutex> guard(lock);
        replies.push_back(std::to_string(m->GetHead().GetInt("Tag")) + "/" +
                          m->GetRoot().GetStructAt(1).GetTextAt(0));
    };
    ASSERT_TRUE(client.work.Run([&] {
        ZqSharedPtrT<ZqIODevice> socket =
            client.manager->CreateClientSocket(server.address, types, archive, true);
        // A fatal check inside a lambda returns from the lambda alone. The attach is then skipped
        // and the Run around it is what the test goes on from.
        ASSERT_NE(dynamic_cast<ZqAsyncSSLSocket*>(socket.Get()), nullptr);
        EXPECT_FALSE(endpoint.Attach(socket));
    }));
    ASSERT_TRUE(endpoint.log.WaitFor("open:0:1"));
    ASSERT_TRUE(client.work.Run([&] {
        ZqSharedPtrT<KVX::KVXMessage> m = simple->CreateMessage();
        m->GetHead().SetIntFieldAt(0, 214);
        m->GetRoot().GetStructAt(1).SetTextFieldAt(0, "login");
        endpoint.Send(ZqSharedPtrT<ZqSharedObject>(m.Get()));
    }));
    // The predicate releases the lock each time it returns. The guard below can therefore take it
    // again, which a std::mutex would not allow while it was held.
    ASSERT_TRUE(endpoint.log.WaitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return !replies.empty();
    }));
    std::lock_guard<std::mutex> guard(lock);
    // Tag 214 went out in the head and came back unchanged, while "login" came back with "re: " in
    // front.
    EXPECT_EQ(replies, std::vector<std::string>{"214/re: login"});
}

TEST_F(ZqAsyncSSLSocketTest, OpensOnlyWhenTheHandshakeEnds) {
    ASSERT_TRUE(client.manager->InitClientTls(files.caFile));
    LoopbackPeer peer;  // takes the connection and says nothing
    RecordingEndpoint& endpoint = client.Endpoint();
    ASSERT_TRUE(client.Connect(endpoint, peer.Address(), true));
    const int fd = peer.Accept();
    ASSERT_GE(fd, 0);
    // The client's hello arrived: the TCP connect is long done.
    const std::string hello = LoopbackPeer::Read(fd, 3);
    ASSERT_EQ(hello.size(), 3u);
    EXPECT_EQ(hello[0], '\x16');  // a handshake record
    // If the TCP connect alone had reported an open, that event would be in the log after this
    // step.
    ASSERT_TRUE(client.work.Run([] {}));
    EXPECT_TRUE(endpoint.log.Events().empty());

    peer.CloseAccepted(fd);
    // Any nonzero code will do: the test fixes the order of events, not which error an abrupt end
    // gives.
    EXPECT_NE(FailedOpenError(endpoint), 0);
    ASSERT_TRUE(client.work.Run([] {}));  // the close step ends on this thread
    EXPECT_EQ(client.manager->GetDevices().Size(), 0u);
}

TEST_F(ZqAsyncSSLSocketTest, RefusesServersItCannotVerify) {
    struct Case {
        const char* what;
        std::string trusted;  // empty: the system's trust store
        std::string served;
    };
    // The first two cases fail on the chain, since the test CA is not among the trusted ones. In
    // the third the chain is good, and just the name differs from the address connected to.
    const Case cases[] = {
        {"another CA", files.otherCaFile, files.serverFile},
        {"the system's trust store", "", files.serverFile},
        {"a certificate for another host", files.caFile, files.wrongHostFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto server = Serve(c.served);
        // A new IO side for each case, so no trust set up for an earlier case can carry over.
        IOSide side;
        ASSERT_TRUE(side.manager->InitClientTls(c.trusted));
        RecordingEndpoint& endpoint = side.Endpoint();
        ASSERT_TRUE(side.Connect(endpoint, server->address, true));
        // OnOpen with the failure, then the close: no read was started.
        const int error = FailedOpenError(endpoint);
        EXPECT_TRUE(IsVerifyFailure(error)) << error;
        // The server cannot finish its handshake without the client's last message, so a refusal
        // by the client fails the open on both sides.
        EXPECT_TRUE(ServerOpenFailed(*server));
    }
}

TEST_F(ZqAsyncSSLSocketTest, ChecksHostNamesByName) {
    boost::asio::io_context context;
    boost::asio::ip::tcp::resolver resolver(context);
    boost::system::error_code error;
    // Only the address matters here, so the service "1" is a mere placeholder port and nothing
    // connects to it.
    const auto found = resolver.resolve("localhost", "1",
                                        boost::asio::ip::tcp::resolver::address_configured, error);
    // The listeners are on 127.0.0.1. Where the name gives ::1 first, for example, the connects
    // below might not reach them, so the test is skipped.
    if (error || found.empty() ||
        found.begin()->endpoint().address() != boost::asio::ip::make_address("127.0.0.1")) {
        GTEST_SKIP() << "localhost is not 127.0.0.1 first here";
    }
    ASSERT_TRUE(client.manager->InitClientTls(files.caFile));
    // The same CA signs both certificates, so the name alone decides which connection opens.
    auto named = Serve(files.serverFile);
    auto other = Serve(files.wrongHostFile);
    auto byName = [](const std::string& address) { return "localhost" + address.substr(9); };

    RecordingEndpoint& good = client.Endpoint();
    ASSERT_TRUE(client.Connect(good, byName(named->address), true));
    EXPECT_TRUE(good.log.WaitFor("open:0:1"));
    RecordingEndpoint& bad = client.Endpoint();
    ASSERT_TRUE(client.Connect(bad, byName(other->address), true));
    EXPECT_TRUE(IsVerifyFailure(FailedOpenError(bad)));
    ASSERT_TRUE(client.work.Run([&] { good.Close(); }));
    EXPECT_TRUE(good.log.WaitFor("close:0"));
}

TEST_F(ZqAsyncSSLSocketTest, TlsClientToAPlainServerFailsTheOpen) {
    ListeningSide plain(false);
    ASSERT_TRUE(plain.ready);
    // The plain server answers the client's hello with text.
    plain.handler.prepare = [](RecordingEndpoint& e) {
        e.onInput = [&e](ZqIORecord* item, bool*) {
            static const char kAnswer[] = "HTTP/1.0 400 Bad Request\r\n\r\n";
            // The record that ends the connection comes through this callback as well and must not
            // be answered. `sizeof` counts the closing zero of the string, hence the - 1.
            if (item->state == kZqIORecordDelivered) e.Send(kAnswer, sizeof kAnswer - 1);
        };
    };
    ASSERT_TRUE(plain.Open());
    ASSERT_TRUE(client.manager->InitClientTls(files.caFile));
    RecordingEndpoint& endpoint = client.Endpoint();
    ASSERT_TRUE(client.Connect(endpoint, plain.address, true));
    EXPECT_NE(FailedOpenError(endpoint), 0);
    // To the plain side the client's failure is just a connection that ended, so it closes with 0.
    EXPECT_TRUE(plain.WaitEndpoints("close:0", 1));
}

TEST_F(ZqAsyncSSLSocketTest, PlainClientToATlsServerFailsItsHandshake) {
    auto server = Serve(files.serverFile);
    RecordingEndpoint& endpoint = client.Endpoint();
    ASSERT_TRUE(client.Connect(endpoint, server->address, false));
    // A plain client opens as soon as TCP is connected, although the server's handshake has not
    // succeeded and will not.
    ASSERT_TRUE(endpoint.log.WaitFor("open:0:1"));
    // The first byte, 'h', is not a TLS handshake record type, so the server gives up on its
    // handshake.
    ASSERT_TRUE(client.work.Run([&] { endpoint.Send("hello, plain\r\n", 14); }));
    EXPECT_TRUE(ServerOpenFailed(*server));
    // The server's end reaches the plain client as the connection's end.
    EXPECT_TRUE(endpoint.log.WaitFor("close:0"));
    EXPECT_EQ(server->EndpointsWith("open:0:1").size(), 0u);
}

TEST_F(ZqAsyncSSLSocketTest, ConnectTimeOutAlsoBoundsTheHandshake) {
    ASSERT_TRUE(client.manager->InitClientTls(files.caFile));
    LoopbackPeer peer;
    TestClock clock;
    RecordingEndpoint& endpoint = client.Endpoint();
    // The callback runs before the attach, so the timeout is in place when the connect starts.
    ASSERT_TRUE(client.Connect(endpoint, peer.Address(), true, [](ZqIODevice* d) {
        static_cast<ZqClientSocketProperty*>(d->GetProperty())->SetConnectTimeout(30);
    }));
    const int fd = peer.Accept();
    ASSERT_GE(fd, 0);
    // Without this byte the clock could move while TCP was still connecting, and the test would
    // not show that the timeout covers the handshake too.
    ASSERT_EQ(LoopbackPeer::Read(fd, 1).size(), 1u);  // connected, shaking hands
    // The test clock moves one second past the limit of 30, with no real waiting.
    clock.Advance(std::chrono::seconds(31));
    // FailedOpenError's 0 turns into "0", which differs from kAborted, so an unexpected log fails
    // here as well.
    EXPECT_EQ(std::to_string(FailedOpenError(endpoint)), kAborted);
}

TEST_F(ZqAsyncSSLSocketTest, ClosingTheManagerClosesTlsSocketsOnce) {
    auto server = Serve(files.serverFile);
    ASSERT_TRUE(client.manager->InitClientTls(files.caFile));
    RecordingEndpoint open[2];
    for (RecordingEndpoint& e : open) {
        ASSERT_TRUE(client.Connect(e, server->address, true));
        ASSERT_TRUE(e.log.WaitFor("open:0:1"));
    }
    // The third socket is held in the middle of its handshake, so the manager closes sockets in
    // both states at once.
    LoopbackPeer silent;
    RecordingEndpoint& handshaking = client.Endpoint();
    ASSERT_TRUE(client.Connect(handshaking, silent.Address(), true));
    const int fd = silent.Accept();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(LoopbackPeer::Read(fd, 1).size(), 1u);

    client.manager->Close();
    // The client logs are read from here on without waiting for the closes of the open sockets, so
    // Close must have delivered those events before it returns.
    EXPECT_EQ(client.manager->GetState(), ZqIOManager::kClosed);
    for (RecordingEndpoint& e : open) {
        EXPECT_EQ(e.log.Events().back(), "close:0");
        // The count catches a second close report, which looking at the last event alone would
        // miss.
        EXPECT_EQ(e.log.Count("close:0"), 1u);
    }
    EXPECT_NE(FailedOpenError(handshaking), 0);
    // The server sees both connections end.
    EXPECT_TRUE(server->WaitEndpoints("close:0", 2));
}

// A peer nobody here wrote: Debian's openssl s_client, trusting the test CA
// and checking the address, talks to our TLS listener.
TEST_F(ZqAsyncSSLSocketTest, OpensslClientTalksToOurListener) {
    auto server = Serve(files.serverFile);
    int toChild[2];
    int fromChild[2];
    // O_CLOEXEC keeps these descriptors out of the child; only the copies that dup2 puts at 0 and
    // 1 survive. If the child inherited toChild[1], its standard input would not end when the test
    // closes its own copy.
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // -verify_return_error makes a failed check end the handshake, where s_client would otherwise
    // carry on. -quiet keeps session details out of standard output, so the bytes read below come
    // from the server.
    std::vector<std::string> args = {
        "openssl",    "s_client",   "-connect",  server->address,        "-CAfile",
        files.caFile, "-verify_ip", "127.0.0.1", "-verify_return_error", "-quiet"};
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which must not change until the spawn is done.
    // The list has to end with a null pointer.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    // The parent next closes the child's two ends. If it kept fromChild[1], its read would not see
    // the end of the pipe when the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // On this path no child exists, so just the test's own two ends remain to be closed and
    // nothing is waited for.
    if (spawned != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        GTEST_SKIP() << "no openssl program";
    }

    ASSERT_TRUE(server->WaitEndpoints("open:0:1", 1));
    RecordingEndpoint* accepted = server->EndpointsWith("open:0:1").front();
    EXPECT_TRUE(LoopbackPeer::Write(toChild[1], "ping from openssl\n"));
    // The text and its newline make 18 bytes, 17 + 1; the reply below has 15, 14 + 1.
    EXPECT_TRUE(accepted->WaitReceived(18));
    EXPECT_EQ(accepted->Received(), "ping from openssl\n");
    ASSERT_TRUE(server->io.work.Run([&] { accepted->Send("pong from vexa\n", 15); }));
    EXPECT_EQ(LoopbackPeer::Read(fromChild[0], 15), "pong from vexa\n");

    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    // The killed client sends no TLS closing message, yet the listener's side reports an ordinary
    // close.
    EXPECT_TRUE(accepted->log.WaitFor("close:0"));
}

}  // namespace
}  // namespace ZqL::IO
