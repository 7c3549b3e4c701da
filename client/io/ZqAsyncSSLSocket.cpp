#include "client/io/ZqAsyncSSLSocket.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>
#include <cstring>
#include <string>
#include <utility>

#include "client/foundation/ZqIOError.h"
#include "client/io/ZqIOAsio.h"
#include "client/io/ZqIOManager.h"
#include "client/io/ZqIOSSLContext.h"
#include "client/io/ZqIOSocketProperty.h"

namespace ZqL::IO {

class ZqTlsStream : public boost::asio::ssl::stream<boost::asio::ip::tcp::socket&> {
public:
    using boost::asio::ssl::stream<boost::asio::ip::tcp::socket&>::stream;
};

namespace {

// The server's certificate must name `host`: as an IP address when the host
// is one, else as a DNS name, which also goes out as the server name (SNI).
boost::system::error_code ExpectServerName(SSL* ssl, const std::string& host) {
    // Without a name nothing could be checked.
    if (host.empty()) return ZqMakeError(kZqErrorInvalidArgument);
    ::ERR_clear_error();
    boost::system::error_code notAnAddress;
    boost::asio::ip::make_address(host, notAnAddress);
    if (!notAnAddress) {
        if (::X509_VERIFY_PARAM_set1_ip_asc(::SSL_get0_param(ssl), host.c_str()) != 1) {
            return ZqTakeTlsError();
        }
        return {};
    }
    if (::SSL_set_tlsext_host_name(ssl, host.c_str()) != 1 ||
        ::SSL_set1_host(ssl, host.c_str()) != 1) {
        return ZqTakeTlsError();
    }
    return {};
}

}  // namespace

ZqAsyncSSLSocket::ZqAsyncSSLSocket(ZqSharedPtrT<ZqIOManager> owner,
                                   ZqSharedPtrT<ZqIODeviceProperty> settings)
    : ZqAsyncSocket(std::move(owner), std::move(settings)) {
    // The stream takes its own hold on the library context; the settings
    // keep the context object itself.
    if (ZqSharedPtrT<ZqIOSSLContext> context = Settings()->GetSSLContext()) {
        tlsStream = std::make_shared<ZqTlsStream>(socket, context->GetContext());
    }
}

ZqAsyncSSLSocket::~ZqAsyncSSLSocket() = default;

void ZqAsyncSSLSocket::RunInStrand(std::function<void()> work) {
    // Once the IO threads are gone nothing would run posted work, which
    // would then keep this socket alive; nothing else touches the stream.
    const int state = manager->GetState();
    if (state == ZqIOManager::kClosed || state == ZqIOManager::kStopped) {
        work();
        return;
    }
    boost::asio::post(static_cast<boost::asio::io_context::strand&>(*strand), std::move(work));
}

void ZqAsyncSSLSocket::HandleEvent(ZqIOEventID id) {
    switch (id) {
        case IOEventConnected:
            if (Settings()->GetErrorCode()) {
                ZqAsyncSocket::HandleEvent(id);  // the failed connect
            } else {
                StartHandshake(true);
            }
            break;
        case IOEventAccepted:
            if (Settings()->GetErrorCode()) {
                ZqAsyncSocket::HandleEvent(id);  // the failed accept
            } else {
                // The listener replaces its pending accept while this
                // socket shakes hands.
                boost::system::error_code ok;
                NotifyListener(&ok);
                StartHandshake(false);
            }
            break;
        case IOEventTimeout:
            // The time limit covers the connect and the handshake. A cancel alone would miss a
            // handshake between two of its steps (a write done, the next read not yet started),
            // which would then wait for ever: the socket is closed, so every later step fails.
            if (!openDone) {
                openTimedOut.store(true);
                ZqSharedPtrT<ZqAsyncSSLSocket> self(this);
                RunInStrand([self] {
                    boost::system::error_code ignored;
                    self->socket.close(ignored);
                });
            }
            break;
        default:
            ZqAsyncSocket::HandleEvent(id);
            break;
    }
}

void ZqAsyncSSLSocket::StartHandshake(bool client) {
    const ZqIOEventID ready = client ? IOEventTlsClientReady : IOEventTlsServerReady;
    if (!tlsStream) {
        OnHandshake(ZqMakeError(kZqErrorInvalidArgument), ready);
        return;
    }
    if (client) {
        SSL* ssl = tlsStream->native_handle();
        // A client never takes a server it cannot verify, whatever its
        // context says.
        ::SSL_set_verify(ssl, SSL_VERIFY_PEER, ::SSL_get_verify_callback(ssl));
        std::string host;
        std::string port;
        SplitHostPort(static_cast<ZqClientSocketProperty*>(Settings())->GetAddress(), host, port);
        if (boost::system::error_code error = ExpectServerName(ssl, host)) {
            OnHandshake(error, ready);
            return;
        }
    }
    ZqSharedPtrT<ZqAsyncSSLSocket> self(this);
    RunInStrand([self, client, ready] {
        self->tlsStream->async_handshake(
            client ? boost::asio::ssl::stream_base::client : boost::asio::ssl::stream_base::server,
            boost::asio::bind_executor(static_cast<boost::asio::io_context::strand&>(*self->strand),
                                       [self, ready](const boost::system::error_code& e) {
                                           self->OnHandshake(e, ready);
                                       }));
    });
}

void ZqAsyncSSLSocket::OnHandshake(const boost::system::error_code& error, ZqIOEventID ready) {
    Settings()->SetErrorCode(error && openTimedOut.load() ? boost::asio::error::operation_aborted
                                                          : error);
    manager->RaiseEvent(ZqSharedPtrT<ZqIODevice>(this), ready);
}

void ZqAsyncSSLSocket::StartRead() {
    if (IsClosed()) return;
    std::memset(receiveBuffer, 0, sizeof receiveBuffer);
    received = 0;
    ZqSharedPtrT<ZqAsyncSSLSocket> self(this);
    RunInStrand([self] {
        self->tlsStream->async_read_some(
            boost::asio::buffer(self->receiveBuffer, kZqSocketReceiveBufferSize),
            boost::asio::bind_executor(static_cast<boost::asio::io_context::strand&>(*self->strand),
                                       [self](const boost::system::error_code& e, std::size_t n) {
                                           self->OnRead(e, static_cast<unsigned>(n));
                                       }));
    });
}

void ZqAsyncSSLSocket::StartWrite() {
    if (!GatherWriting()) return;
    ZqSharedPtrT<ZqAsyncSSLSocket> self(this);
    const boost::asio::const_buffer bytes(sendBuffer->data, sendBuffer->size);
    RunInStrand([self, bytes] {
        boost::asio::async_write(
            *self->tlsStream, bytes,
            boost::asio::bind_executor(static_cast<boost::asio::io_context::strand&>(*self->strand),
                                       [self](const boost::system::error_code& e, std::size_t n) {
                                           self->OnWrite(e, static_cast<unsigned>(n));
                                       }));
    });
}

void ZqAsyncSSLSocket::ShutdownAndClose() {
    // No close notification is sent: the TCP connection just ends.
    ZqSharedPtrT<ZqAsyncSSLSocket> self(this);
    RunInStrand([self] { self->ZqAsyncSocket::ShutdownAndClose(); });
}

}  // namespace ZqL::IO
