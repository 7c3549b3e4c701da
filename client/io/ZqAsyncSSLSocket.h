#pragma once
// The TLS stream device: a TCP socket that runs the client side of the TLS
// handshake after its connect, or the server side after its accept, and then
// reads and writes through the TLS stream. The handler hears OnOpen only
// after the handshake; a failed handshake is a failed open. A client checks
// the server's certificate against its context's trust and against the host
// of the address it connects to.
//
// The TLS stream holds one session state that a read, a write, a handshake
// and the close must not touch at the same time, so every operation on it
// (and on the TCP socket beneath) runs in the manager's strand.

#include <atomic>
#include <functional>
#include <memory>

#include <boost/system/error_code.hpp>

#include "client/io/ZqAsyncSocket.h"

namespace ZqL::IO {

class ZqTlsStream;

class ZqAsyncSSLSocket : public ZqAsyncSocket {
public:
    // The settings must hold a TLS context of the socket's side; without one
    // every handshake fails.
    ZqAsyncSSLSocket(ZqSharedPtrT<ZqIOManager> manager, ZqSharedPtrT<ZqIODeviceProperty> property);
    ~ZqAsyncSSLSocket() override;

    // A successful connect or accept starts the handshake; its end arrives
    // as IOEventTlsClientReady or IOEventTlsServerReady and opens the socket.
    void HandleEvent(ZqIOEventID id) override;
    void StartWrite() override;
    void StartRead() override;

protected:
    void ShutdownAndClose() override;

private:
    // Runs `work` in the manager's strand; at once when the IO threads are
    // gone.
    void RunInStrand(std::function<void()> work);
    void StartHandshake(bool client);
    void OnHandshake(const boost::system::error_code& error, ZqIOEventID ready);

    std::shared_ptr<ZqTlsStream> tlsStream;
    // The connection attempt's limit ran out: the handshake ends as aborted.
    std::atomic<bool> openTimedOut{false};
};

}  // namespace ZqL::IO
