/*
 * Runs a listener with several clients through accept, echo and close, once with plain and once
 * with TLS sockets, and checks which factories refuse to make a TLS socket. Connections progress
 * on their own, so the test waits for entries in the handler and endpoint logs before it reads
 * counts or data. Sends, closes and socket factory calls go through a side's work.Run. TLS needs
 * the context of each side to be loaded before the first socket of that side is made.
 */
#include "client/io/ZqSocketListener.h"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <set>
#include <string>

#include "client/foundation/ZqBuffer.h"
#include "client/io/ZqAsyncSSLSocket.h"
#include "client/protocol/KVXFieldType.h"
#include "client/protocol/KVXMessageArchive.h"
#include "tests/io/ListenerTestSupport.h"
#include "tests/io/TestCertificates.h"

namespace ZqL::IO {
namespace {

using test::IOSide;
using test::ListeningSide;
using test::RecordingEndpoint;
using test::TestCertificates;

// Sends every delivered read back to its sender.
void Echo(RecordingEndpoint& endpoint) {
    endpoint.onInput = [&endpoint](ZqIORecord* item, bool*) {
        // Records that are not delivered reads with data are passed over; this also makes the cast
        // of len to unsigned below lossless.
        if (item->type != kZqIORecordRead || item->state != kZqIORecordDelivered ||
            item->len <= 0) {
            return;
        }
        // The bytes go into a buffer that is passed to Send along with the pointer into it, so the
        // echo does not depend on the record after this callback.
        ZqSharedPtrT<ZqDynBuffer> copy(new ZqDynBuffer());
        copy->Append(item->data, static_cast<unsigned>(item->len));
        endpoint.Send(copy->GetData(), item->len, ZqSharedPtrT<ZqSharedObject>(copy.Get()));
    };
}

// The same listener cycle with plain and with TLS accepted sockets.
class ZqSocketListenerTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(files.Ok());
        ASSERT_TRUE(server.ready);
        ASSERT_TRUE(client.started);
        // The client context has to exist before the first Connect, because the TLS socket
        // factories return null without it.
        if (GetParam()) {
            ASSERT_TRUE(client.manager->InitClientTls(files.caFile));
        }
        server.handler.prepare = Echo;
    }

    const TestCertificates& files = TestCertificates::Get();
    ListeningSide server{GetParam(), TestCertificates::Get().serverFile};
    IOSide client;
};

TEST_P(ZqSocketListenerTest, KeepsFiveAcceptsPendingAndServesSeveralClients) {
    ASSERT_TRUE(server.Open());
    ASSERT_TRUE(server.io.work.Run([] {}));
    // Accepted() counts sockets still waiting for a connection as well as open ones: 5 now, 8 with
    // three clients.
    EXPECT_EQ(server.Accepted().Size(), 5u);

    RecordingEndpoint clients[3];
    for (RecordingEndpoint& c : clients) {
        ASSERT_TRUE(client.Connect(c, server.address, GetParam()));
    }
    for (RecordingEndpoint& c : clients) ASSERT_TRUE(c.log.WaitFor("open:0:1"));
    // Every accept was replaced: three open sockets and five waiting.
    ASSERT_TRUE(server.handler.log.WaitFor("made 8"));
    ASSERT_TRUE(server.WaitEndpoints("open:0:1", 3));
    EXPECT_EQ(server.Accepted().Size(), 8u);

    for (int i = 0; i < 3; ++i) {
        const std::string text = "client " + std::to_string(i);
        ASSERT_TRUE(
            client.work.Run([&] { clients[i].Send(text.data(), static_cast<int>(text.size())); }));
        // The stream may return the echo in pieces, so the wait is for a byte count; "client 0" is
        // 8 bytes.
        ASSERT_TRUE(clients[i].WaitReceived(text.size()));
        EXPECT_EQ(clients[i].Received(), text);
    }

    // Closing the listener closes each live socket once and aborts the
    // five pending accepts, each of which reaches the handler.
    ASSERT_TRUE(server.io.work.Run([&] { server.handler.Close(); }));
    // The number behind operation_aborted differs between platforms, so the expected log text is
    // built from it.
    const std::string aborted = std::to_string(boost::asio::error::operation_aborted);
    ASSERT_TRUE(server.handler.log.WaitFor("accept failed:" + aborted, 5));
    ASSERT_TRUE(server.WaitEndpoints("close:0", 3));
    for (RecordingEndpoint& c : clients) ASSERT_TRUE(c.log.WaitFor("close:0"));
    ASSERT_TRUE(server.io.work.WaitUntil([&] { return server.Accepted().Size() == 0; }));
    for (RecordingEndpoint* e : server.EndpointsWith("open:0:1")) {
        EXPECT_EQ(e->log.Count("close:0"), 1u);
    }
    // The five first accepts and three replacements make 8. A ninth would mean that an aborted
    // accept had been replaced during the close.
    EXPECT_EQ(server.handler.log.Count("made 8"), 1u);
    EXPECT_EQ(server.handler.log.Count("made 9"), 0u);
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, ZqSocketListenerTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& mode) {
                             // gtest appends this to the test name, so the TLS run ends in /Tls;
                             // the names must differ.
                             return mode.param ? "Tls" : "Plain";
                         });

TEST(ZqSocketFactoryTest, TlsSocketsNeedTheContextOfTheirSide) {
    const TestCertificates& files = TestCertificates::Get();
    ASSERT_TRUE(files.Ok());
    IOSide io;
    ASSERT_TRUE(io.started);
    ZqSharedPtrT<KVX::KVXFieldTypeManager> types(new KVX::KVXFieldTypeManager());
    ZqSharedPtrT<KVX::KVXMessageArchive> archive(new KVX::KVXBinaryMessageArchive());
    const std::string address = "127.0.0.1:1";
    auto makeAll = [&] {
        return std::vector<ZqSharedPtrT<ZqIODevice>>{
            io.manager->CreateClientSocket(address, types, archive, true),
            io.manager->CreateProtoBufClientSocket(address, true),
            io.manager->CreateRawClientSocket(address, true),
        };
    };
    ASSERT_TRUE(io.work.Run([&] {
        for (const auto& socket : makeAll()) EXPECT_FALSE(socket);
        EXPECT_EQ(io.manager->GetDevices().Size(), 0u);
        ASSERT_TRUE(io.manager->InitClientTls(files.caFile));
        for (const auto& socket : makeAll()) {
            EXPECT_NE(dynamic_cast<ZqAsyncSSLSocket*>(socket.Get()), nullptr);
        }
        // The loop's vector is gone by now, so the manager itself still lists the three sockets.
        EXPECT_EQ(io.manager->GetDevices().Size(), 3u);
    }));

    // A listener whose manager holds no server context makes no TLS socket,
    // so no accept is pending.
    ListeningSide plain(false);
    ASSERT_TRUE(plain.ready);
    plain.handler.tls = true;
    plain.listener = plain.io.manager->CreateListener(plain.address);
    ASSERT_TRUE(plain.io.work.Run([&] { EXPECT_FALSE(plain.handler.Attach(plain.listener)); }));
    // Each of the five accepts the handler tries to start is refused.
    ASSERT_TRUE(plain.handler.log.WaitFor("refused", 5));
    EXPECT_EQ(plain.Accepted().Size(), 0u);
    // The accepted-socket factories with a listener attached.
    ASSERT_TRUE(plain.io.work.Run([&] {
        EXPECT_FALSE(plain.handler.CreateAcceptedSocket(types, archive, true));
        EXPECT_FALSE(plain.handler.CreateProtoBufAcceptedSocket(true));
        EXPECT_FALSE(plain.handler.CreateRawAcceptedSocket(true));
        ASSERT_TRUE(plain.io.manager->InitServerTls(files.serverFile));
        EXPECT_NE(dynamic_cast<ZqAsyncSSLSocket*>(
                      plain.handler.CreateAcceptedSocket(types, archive, true).Get()),
                  nullptr);
        EXPECT_NE(
            dynamic_cast<ZqAsyncSSLSocket*>(plain.handler.CreateProtoBufAcceptedSocket(true).Get()),
            nullptr);
        ZqSharedPtrT<ZqIODevice> raw = plain.handler.CreateRawAcceptedSocket(false);
        // dynamic_cast gives null for a null pointer too, so without this check the next one would
        // not prove that a plain socket was made.
        EXPECT_NE(raw.Get(), nullptr);
        EXPECT_EQ(dynamic_cast<ZqAsyncSSLSocket*>(raw.Get()), nullptr);
    }));
    EXPECT_EQ(plain.Accepted().Size(), 3u);
}

}  // namespace
}  // namespace ZqL::IO
