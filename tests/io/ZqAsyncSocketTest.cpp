/*
 * Checks plain TCP sockets and the listener of a ZqIOManager on the loopback interface, along with
 * the address splitting and the settings objects they use. An endpoint attached to a socket logs
 * its open, its reads, its sends and one close, and most tests compare that log as a whole. Attach
 * starts the work and the log shows the result, so a failed connect appears as "open:<error>:0"
 * and then "close:<error>". An empty step on the work thread, run after an awaited event, lets the
 * manager finish its bookkeeping before device lists and counters are read.
 */
#include "client/io/ZqAsyncSocket.h"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/ZqFile.h"
#include "client/foundation/ZqIOError.h"
#include "client/foundation/ZqStringUtil.h"
#include "client/io/ZqIOManager.h"
#include "client/io/ZqIOSocketProperty.h"
#include "client/io/ZqSocketListener.h"
#include "tests/foundation/TempDir.h"
#include "tests/io/IOTestSupport.h"

namespace ZqL::IO {
namespace {

using test::ClosedPort;
using test::IOSide;
using test::LoopbackPeer;
using test::RecordingEndpoint;
using test::TempDir;
using test::TestClock;
using test::WorkThread;

class ZqAsyncSocketTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(io.started); }

    // A raw client socket to `address` with `endpoint` attached on the
    // dispatcher thread; `prepare` runs on the socket before the attach.
    ZqSharedPtrT<ZqAsyncSocket> Connect(RecordingEndpoint& endpoint, const std::string& address,
                                        const std::function<void(ZqAsyncSocket*)>& prepare = {}) {
        // The third argument, false, asks for a plain socket, which is what makes the cast to
        // ZqAsyncSocket in the wrapper valid.
        ZqSharedPtrT<ZqIODevice> device = io.Connect(endpoint, address, false, [&](ZqIODevice* d) {
            // Calling an empty std::function throws, and the default for `prepare` is an empty
            // one.
            if (prepare) prepare(static_cast<ZqAsyncSocket*>(d));
        });
        // The returned pointer takes its own reference before `device` goes out of scope, so the
        // socket stays alive.
        return static_cast<ZqAsyncSocket*>(device.Get());
    }

    LoopbackPeer peer;
    // Declared after the peer: the manager closes before the peer's sockets do.
    IOSide io;
    // Both are references into `io`, so they have to stay declared after it.
    WorkThread& work = io.work;
    ZqSharedPtrT<ZqIOManager>& manager = io.manager;
};

TEST(ZqAddressTest, SplitsAtTheFirstColon) {
    struct Case {
        std::string text;
        bool ok;
        std::string host;
        std::string port;
        int number;
    };
    // An empty host is accepted, but the port must come out between 1 and 65535. strtol skips
    // leading blanks and stops at the first other character, so " 99x" gives 99 and "1:2" gives 1,
    // while the text form of the port keeps everything after the first colon. 65536 is one too
    // many, and the twenty-digit number does not fit a long.
    const Case cases[] = {
        {"127.0.0.1:8080", true, "127.0.0.1", "8080", 8080},
        {"gateway.example:443", true, "gateway.example", "443", 443},
        {":21", true, "", "21", 21},
        {"host: 99x", true, "host", " 99x", 99},  // read as strtol reads it
        {"a:1:2", true, "a", "1:2", 1},
        {"host:+7", true, "host", "+7", 7},
        {"", false, "", "", 0},
        {"host", false, "", "", 0},
        {"host:", false, "", "", 0},
        {"host:0", false, "", "", 0},
        {"host:-5", false, "", "", 0},
        {"host:abc", false, "", "", 0},
        {"host:65536", false, "", "", 0},
        {"host:99999999999999999999", false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // These start values show whether a refused address left the outputs alone: host must
        // still read "unchanged" and number -1.
        std::string host = "unchanged";
        std::string port = "unchanged";
        int number = -1;
        EXPECT_EQ(SplitHostPort(c.text, host, port), c.ok);
        EXPECT_EQ(SplitHostPortNumber(c.text, host, number), c.ok);
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
            EXPECT_EQ(number, c.number);
        } else {
            EXPECT_EQ(host, "unchanged");
            EXPECT_EQ(number, -1);
        }
    }
    EXPECT_EQ(JoinHostPort("10.0.0.1", 7001), "10.0.0.1:7001");
}

TEST(ZqSocketPropertyTest, NewSettingsAndReferenceReplacement) {
    ZqSharedPtrT<ZqClientSocketProperty> client(new ZqClientSocketProperty());
    EXPECT_EQ(client->GetAddress(), "");
    EXPECT_EQ(client->GetConnectTimeout(), 0u);
    EXPECT_FALSE(client->GetProxy());
    EXPECT_FALSE(client->GetSSLContext());
    EXPECT_EQ(client->GetOption(), 1);
    EXPECT_FALSE(client->GetErrorCode());
    EXPECT_EQ(client->IsClient(), 1);
    EXPECT_EQ(client->GetDeviceType(), 1);
    client->SetAddress("h:1");
    // Setting a value from its own getter must keep it; the context below gets the same check.
    client->SetAddress(client->GetAddress());
    EXPECT_EQ(client->GetAddress(), "h:1");

    ZqSharedPtrT<ZqIOSSLContext> context(new ZqIOSSLContext({}, ZqIOSSLContext::kClient));
    client->SetSSLContext(context);
    client->SetSSLContext(client->GetSSLContext());
    EXPECT_EQ(client->GetSSLContext().Get(), context.Get());
    // A count of 3 would mean that setting the context again leaked a reference, and 1 that it
    // dropped one too many.
    EXPECT_EQ(context->RefCount(), 2);  // ours and the settings'

    ZqSharedPtrT<ZqIOServerSocketProperty> server(new ZqIOServerSocketProperty());
    EXPECT_FALSE(server->GetListener());
    EXPECT_EQ(server->IsClient(), 0);
    // Sockets on the client and the server side share device type 1 and are told apart by
    // IsClient; the listener's type is 2.
    EXPECT_EQ(server->GetDeviceType(), 1);
    ZqSharedPtrT<ZqSocketListenerProperty> listener(new ZqSocketListenerProperty());
    EXPECT_EQ(listener->GetDeviceType(), 2);
    EXPECT_EQ(listener->GetAddress(), "");
}

TEST_F(ZqAsyncSocketTest, FramesTravelBothWays) {
    RecordingEndpoint& endpoint = io.Endpoint();
    ZqSharedPtrT<ZqAsyncSocket> socket = Connect(endpoint, peer.Address());
    ASSERT_TRUE(socket);
    // The open can be reported before the peer calls accept, because the kernel completes
    // connections that wait in the listen queue.
    ASSERT_TRUE(endpoint.log.WaitFor("open:0:1"));
    const int fd = peer.Accept();
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(socket->IsClosed());
    EXPECT_EQ(socket->GetRemoteAddress(), "127.0.0.1");
    EXPECT_EQ(socket->GetRemotePort(), peer.port);
    // The system picks the local port, so the test can ask only that there is one.
    EXPECT_NE(socket->GetLocalPort(), 0);

    // Send returns true on an open socket. While a socket is still opening it returns false,
    // although the record is queued.
    ASSERT_TRUE(work.Run([&] { EXPECT_TRUE(endpoint.Send("hello", 5)); }));
    EXPECT_EQ(LoopbackPeer::Read(fd, 5), "hello");
    ASSERT_TRUE(endpoint.log.WaitFor("sent:5"));
    const std::string big(50000, 'q');  // more than one receive buffer
    ASSERT_TRUE(LoopbackPeer::Write(fd, big));
    ASSERT_TRUE(endpoint.WaitReceived(big.size()));
    EXPECT_EQ(endpoint.Received(), big);
    // No read may end with the no-data record while the connection is up, however many reads the
    // 50000 bytes take.
    EXPECT_EQ(endpoint.log.Count("input:5:2:0:120"), 0u);
    ASSERT_TRUE(work.Run([] {}));
    EXPECT_EQ(socket->GetStat()->GetBytesRead(), big.size());
    EXPECT_EQ(manager->GetClientStat()->GetBytesWritten(), 5u);
    EXPECT_EQ(manager->GetTotalStat()->GetOpened(), 1u);
}

TEST_F(ZqAsyncSocketTest, PeerCloseEndsTheReadThenClosesOnce) {
    RecordingEndpoint& endpoint = io.Endpoint();
    ZqSharedPtrT<ZqAsyncSocket> socket = Connect(endpoint, peer.Address());
    ASSERT_TRUE(endpoint.log.WaitFor("open:0:1"));
    const int fd = peer.Accept();
    ASSERT_GE(fd, 0);
    peer.CloseAccepted(fd);
    ASSERT_TRUE(endpoint.log.WaitFor("close:0"));
    // The close event can be logged before the socket has left the manager's list; this step lets
    // that finish.
    ASSERT_TRUE(work.Run([] {}));
    // The failed read brought no bytes: its record carries the no-data error.
    EXPECT_EQ(endpoint.log.Events(),
              (std::vector<std::string>{"open:0:1", "input:5:2:0:120", "done", "close:0"}));
    EXPECT_TRUE(socket->IsClosed());
    EXPECT_EQ(manager->GetDevices().Size(), 0u);
    // The socket lets go of its handler after the close, so the endpoint can hear nothing more
    // from it.
    EXPECT_EQ(socket->GetHandler(), nullptr);
    EXPECT_EQ(socket->GetStat()->GetClosed(), 1u);
}

TEST_F(ZqAsyncSocketTest, LocalCloseClosesOnce) {
    RecordingEndpoint& endpoint = io.Endpoint();
    ZqSharedPtrT<ZqAsyncSocket> socket = Connect(endpoint, peer.Address());
    ASSERT_TRUE(endpoint.log.WaitFor("open:0:1"));
    // This close is asked for on the test thread and the next one through the endpoint on the work
    // thread. Together they must give a single event; false means that no error came back.
    EXPECT_FALSE(socket->Close());
    ASSERT_TRUE(work.Run([&] { endpoint.Close(); }));
    ASSERT_TRUE(endpoint.log.WaitFor("close:0"));
    ASSERT_TRUE(work.Run([] {}));
    EXPECT_EQ(endpoint.log.Count("close:0"), 1u);
    EXPECT_TRUE(socket->IsClosed());
    EXPECT_EQ(manager->GetDevices().Size(), 0u);
}

TEST_F(ZqAsyncSocketTest, RefusedConnectReportsTheOpenFailureThenTheClose) {
    RecordingEndpoint& endpoint = io.Endpoint();
    // ClosedPort supplies a port where nothing listens, so the loopback interface refuses the
    // connect at once.
    ZqSharedPtrT<ZqAsyncSocket> socket =
        Connect(endpoint, "127.0.0.1:" + std::to_string(ClosedPort()));
    ASSERT_TRUE(endpoint.log.WaitForPrefix("close:"));
    ASSERT_TRUE(work.Run([] {}));
    const std::string refused = std::to_string(boost::asio::error::connection_refused);
    // The same code appears in both events, and no input event stands between them, so no read was
    // started.
    EXPECT_EQ(endpoint.log.Events(),
              (std::vector<std::string>{"open:" + refused + ":0", "close:" + refused}));
    EXPECT_EQ(manager->GetDevices().Size(), 0u);
}

TEST_F(ZqAsyncSocketTest, AddressesThatDoNotSplitFailTheOpen) {
    for (const std::string address :
         {"", "127.0.0.1", "127.0.0.1:0", "127.0.0.1:-5", "127.0.0.1:x"}) {
        SCOPED_TRACE(address);
        RecordingEndpoint& endpoint = io.Endpoint();
        ZqSharedPtrT<ZqAsyncSocket> socket = Connect(endpoint, address);
        ASSERT_TRUE(endpoint.log.WaitForPrefix("close:"));
        const std::string error = std::to_string(kZqErrorInvalidArgument);
        // A bad address is not an error from creating or attaching the socket: it takes the same
        // two events as a refused connect, with the invalid-argument code.
        EXPECT_EQ(endpoint.log.Events(),
                  (std::vector<std::string>{"open:" + error + ":0", "close:" + error}));
    }
    ASSERT_TRUE(work.Run([] {}));
    EXPECT_EQ(manager->GetDevices().Size(), 0u);
}

TEST_F(ZqAsyncSocketTest, ConnectTimeOutCancelsAPendingConnect) {
    // A listener with a full backlog leaves further connects pending.
    LoopbackPeer full(0);
    // This connection uses up the room in the listen queue, so the connect below gets no answer,
    // neither success nor refusal.
    full.ConnectToSelf();
    TestClock clock;
    RecordingEndpoint& endpoint = io.Endpoint();
    ZqSharedPtrT<ZqAsyncSocket> socket = Connect(endpoint, full.Address(), [](ZqAsyncSocket* s) {
        // Runs before the attach, so the limit is known when the connect starts.
        static_cast<ZqClientSocketProperty*>(s->GetProperty())->SetConnectTimeout(30);
    });
    ASSERT_TRUE(socket);
    ASSERT_TRUE(work.Run([] {}));
    // Nothing is logged yet, which shows that the connect really is pending and that the timeout
    // is what ends it.
    EXPECT_TRUE(endpoint.log.Events().empty());
    // 31 seconds on the test clock pass the limit of 30 without real waiting.
    clock.Advance(std::chrono::seconds(31));
    ASSERT_TRUE(endpoint.log.WaitForPrefix("close:"));
    const std::string aborted = std::to_string(boost::asio::error::operation_aborted);
    EXPECT_EQ(endpoint.log.Events(),
              (std::vector<std::string>{"open:" + aborted + ":0", "close:" + aborted}));
}

TEST_F(ZqAsyncSocketTest, ConnectTimeOutAfterTheOpenChangesNothing) {
    TestClock clock;
    RecordingEndpoint& endpoint = io.Endpoint();
    ZqSharedPtrT<ZqAsyncSocket> socket = Connect(endpoint, peer.Address(), [](ZqAsyncSocket* s) {
        // Long enough that a slow machine opens well before it in real time.
        static_cast<ZqClientSocketProperty*>(s->GetProperty())->SetConnectTimeout(60);
    });
    ASSERT_TRUE(endpoint.log.WaitFor("open:0:1"));
    const int fd = peer.Accept();
    // Twice the limit of 60 passes after the open. Data still arriving afterwards shows that the
    // timeout no longer applies.
    clock.Advance(std::chrono::seconds(120));
    ASSERT_TRUE(LoopbackPeer::Write(fd, "still here"));
    ASSERT_TRUE(endpoint.WaitReceived(10));
    EXPECT_EQ(endpoint.log.Count("close:0"), 0u);
    EXPECT_FALSE(socket->IsClosed());
}

TEST_F(ZqAsyncSocketTest, WritesQueuedTogetherLeaveAsOneWriteAndAreCaptured) {
    TempDir dir;
    TestClock clock;
    const std::string path = dir.File("traffic");
    ZqSharedPtrT<ZqFile> capture(new ZqFile());
    ASSERT_FALSE(capture->CreateAlways(path.c_str()));

    RecordingEndpoint& endpoint = io.Endpoint();
    ZqSharedPtrT<ZqAsyncSocket> socket;
    // Attached and queued in one dispatcher step: the open comes after, and
    // the three records leave together in the first write.
    ASSERT_TRUE(work.Run([&] {
        ZqSharedPtrT<ZqIODevice> device = manager->CreateRawClientSocket(peer.Address(), false);
        socket = static_cast<ZqAsyncSocket*>(device.Get());
        // The capture file is set before the attach, so the first write is already recorded.
        EXPECT_FALSE(socket->SetCaptureFile(capture));
        EXPECT_FALSE(endpoint.Attach(device));
        EXPECT_FALSE(endpoint.Send("AAAAAAAAAA", 10));  // not open yet: queued
        // A record of length 0 adds nothing to the bytes on the wire but keeps its place in the
        // queue and gets its own "sent:0".
        EXPECT_FALSE(endpoint.Send("C", 0));
        EXPECT_FALSE(endpoint.Send("BBBBB", 5));
    }));
    const int fd = peer.Accept();
    ASSERT_GE(fd, 0);
    // 10 + 0 + 5 bytes arrive as 15, in the order they were queued.
    EXPECT_EQ(LoopbackPeer::Read(fd, 15), "AAAAAAAAAABBBBB");
    ASSERT_TRUE(endpoint.log.WaitFor("idle"));
    EXPECT_EQ(endpoint.log.Events(),
              (std::vector<std::string>{"open:0:1", "sent:10", "sent:0", "sent:5", "idle"}));
    // Three sent events but one write: the records were joined before they went to the system.
    EXPECT_EQ(socket->GetStat()->GetWrites(), 1u);
    EXPECT_EQ(socket->GetStat()->GetBytesWritten(), 15u);

    ASSERT_TRUE(LoopbackPeer::Write(fd, "xyz"));
    // The data must be received before the peer closes, so that the capture has its recv block
    // ahead of the close block.
    ASSERT_TRUE(endpoint.WaitReceived(3));
    peer.CloseAccepted(fd);
    ASSERT_TRUE(endpoint.log.WaitFor("close:0"));
    ASSERT_TRUE(work.Run([] {}));

    // The clock is not advanced in this test, so the same stamp is expected in all three blocks.
    const std::string stamp = ZqFormatTimeStamp(clock.wallSeconds.load());
    // Each block starts with a line of 37 characters: 4 + 33 for send and recv, 5 + 32 for close.
    // Send and recv then give the stamp, the byte count in eight digits and the bytes. The joined
    // write makes one send block of 15, and the close has no count.
    const std::string expected = "\r\nsend" + std::string(33, '>') + "\r\n" + stamp +
                                 " 00000015\r\nAAAAAAAAAABBBBB" + "\r\nrecv" +
                                 std::string(33, '<') + "\r\n" + stamp + " 00000003\r\nxyz" +
                                 "\r\nclose" + std::string(32, '-') + "\r\n" + stamp;
    ZqFile log;
    ASSERT_FALSE(log.OpenReadOnly((path + ".log").c_str()));  // renamed at the close
    // The 16 spare bytes make extra output in the file show up as a difference instead of being
    // cut off.
    std::string bytes(expected.size() + 16, '\0');
    bytes.resize(log.Read(bytes.data(), static_cast<unsigned>(bytes.size())));
    EXPECT_EQ(bytes, expected);
    EXPECT_FALSE(capture->IsOpen());
}

TEST_F(ZqAsyncSocketTest, OpenOnAClosedManagerStartsNothing) {
    ZqSharedPtrT<ZqIODevice> device = manager->CreateRawClientSocket(peer.Address(), false);
    ASSERT_TRUE(device);
    manager->Close();  // the socket never opened: it leaves the list at once
    EXPECT_EQ(manager->GetState(), ZqIOManager::kClosed);
    RecordingEndpoint& endpoint = io.Endpoint();
    // The attach itself reports no error on a closed manager; the empty log below is the sign that
    // nothing was started.
    EXPECT_FALSE(endpoint.Attach(device));
    ASSERT_TRUE(work.Run([] {}));
    EXPECT_TRUE(endpoint.log.Events().empty());
    // No close event came to end the attachment, so the endpoint is detached by hand.
    endpoint.Detach();
}

// Makes one raw server-side socket per accept and keeps its endpoint.
class AcceptingHandler : public ZqIOListenerHandler {
public:
    // Runs when the listener sets up an accept, not when a client arrives: each call supplies the
    // socket that a later connection will use. The listener test below sees five sockets made
    // before any client connects. When accepts fail, as they do after the listener closes, it just
    // logs that and makes no socket.
    void OnAcceptDone(boost::system::error_code* error) override {
        if (*error) {
            log.Add("accept failed");
            return;
        }
        ZqSharedPtrT<ZqIODevice> socket = CreateRawAcceptedSocket(false);
        if (!socket) return;
        // Endpoints are held by pointer so that they keep their addresses when the vector grows,
        // since sockets stay attached to them.
        endpoints.push_back(std::make_unique<RecordingEndpoint>());
        endpoints.back()->Attach(socket);
        // Logged after the attach, so a test that waits for "made 5" finds five endpoints ready.
        log.Add("made " + std::to_string(endpoints.size()));
    }

    // Declared before the endpoints, so it is destroyed after them.
    test::EventLog log;
    std::vector<std::unique_ptr<RecordingEndpoint>> endpoints;
};

TEST_F(ZqAsyncSocketTest, ListenerAcceptsIntoServerSideSockets) {
    AcceptingHandler listening;
    // Port 0 in the address below lets the system choose a free port; GetBoundPort gives the real
    // one once the listener is attached.
    ZqSharedPtrT<ZqIODevice> listener = manager->CreateListener("127.0.0.1:0");
    ASSERT_TRUE(listener);
    ASSERT_TRUE(work.Run([&] { EXPECT_FALSE(listening.Attach(listener)); }));
    ASSERT_TRUE(listening.log.WaitFor("made 5"));
    ASSERT_TRUE(work.Run([] {}));
    // This points into the listener, which the shared pointer keeps alive through the last check,
    // after the close.
    auto* accepted = &static_cast<ZqSocketListener*>(listener.Get())->GetAccepted();
    EXPECT_EQ(accepted->Size(), 5u);

    const unsigned short port = static_cast<ZqSocketListener*>(listener.Get())->GetBoundPort();
    ASSERT_NE(port, 0);
    RecordingEndpoint& client = io.Endpoint();
    Connect(client, "127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(client.log.WaitFor("open:0:1"));
    ASSERT_TRUE(listening.log.WaitFor("made 6"));  // the accept was replaced
    RecordingEndpoint* server = nullptr;
    // The search runs on the work thread, where OnAcceptDone may add to the vector. Of the six
    // endpoints, just the connected one has logged an open.
    ASSERT_TRUE(work.Run([&] {
        for (auto& e : listening.endpoints) {
            if (e->log.Count("open:0:1") != 0) server = e.get();
        }
    }));
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(work.Run([&] { client.Send("ping", 4); }));
    ASSERT_TRUE(server->WaitReceived(4));
    ASSERT_TRUE(work.Run([&] { server->Send("pong!", 5); }));
    ASSERT_TRUE(client.WaitReceived(5));
    EXPECT_EQ(client.Received(), "pong!");

    // Closing the listener closes its sockets and fails its pending accepts.
    ASSERT_TRUE(work.Run([&] { listening.Close(); }));
    ASSERT_TRUE(server->log.WaitFor("close:0"));
    ASSERT_TRUE(client.log.WaitFor("close:0"));
    // Six sockets were made and one was taken by the client, so five accepts are still pending and
    // each reports its failure.
    ASSERT_TRUE(listening.log.WaitFor("accept failed", 5));
    ASSERT_TRUE(work.Run([] {}));
    EXPECT_EQ(accepted->Size(), 0u);
    listening.Detach();
}

TEST_F(ZqAsyncSocketTest, ListenerRefusesAnAddressWithoutPort) {
    AcceptingHandler listening;
    ZqSharedPtrT<ZqIODevice> listener = manager->CreateListener("127.0.0.1");
    // A listener checks its address during Attach and returns the error directly, where a client
    // socket reports it through its events.
    ASSERT_TRUE(
        work.Run([&] { EXPECT_EQ(listening.Attach(listener).value(), kZqErrorInvalidArgument); }));
    ASSERT_TRUE(work.Run([] {}));
    // The refusal is reported once, as the return value, and the handler hears nothing.
    EXPECT_TRUE(listening.log.Events().empty());
    listening.Detach();
}

}  // namespace
}  // namespace ZqL::IO
