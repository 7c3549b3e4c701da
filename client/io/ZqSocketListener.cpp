/*
 * Opens a listening TCP socket and builds the server-side sockets for its accepts. Open does the
 * whole setup synchronously and then raises the connected event; the handler is first called to
 * start accepting when HandleEvent receives that event. The factories here end in
 * MakeAcceptedSocket, which ties the new socket to the listener and puts it in the accepted list.
 * Close also just raises an event, and the acceptor and that list are closed when it is handled.
 */
#include "client/io/ZqSocketListener.h"

#include <utility>

#include "client/foundation/ZqIOError.h"
#include "client/io/ZqAsyncSSLSocket.h"
#include "client/io/ZqAsyncSocket.h"
#include "client/io/ZqIOAsio.h"
#include "client/io/ZqIOManager.h"
#include "client/io/ZqIOProtoBufSerializer.h"
#include "client/io/ZqIOSocketProperty.h"

namespace ZqL::IO {
namespace {

using boost::asio::ip::tcp;

// Accepts kept pending once the listener has opened.
constexpr int kPendingAccepts = 5;

}  // namespace

// ---- ZqIOListenerHandler --------------------------------------------------------

ZqSharedPtrT<ZqIODevice> ZqIOListenerHandler::CreateProtoBufAcceptedSocket(bool tls) {
    ZqSharedPtrT<ZqIOServerSocketProperty> property(new ZqIOServerSocketProperty());
    // The output queue is appended last because it has to sit above the serializer that encodes
    // its records.
    property->AppendSerializer(ZqSharedPtrT<ZqIOSerializer>(new ZqIOProtoBufSerializer()));
    property->AppendSerializer(ZqSharedPtrT<ZqIOSerializer>(new ZqIOOutputMessageSerializer()));
    return MakeAcceptedSocket(property, tls);
}

ZqSharedPtrT<ZqIODevice> ZqIOListenerHandler::CreateRawAcceptedSocket(bool tls) {
    ZqSharedPtrT<ZqIOServerSocketProperty> property(new ZqIOServerSocketProperty());
    property->AppendSerializer(ZqSharedPtrT<ZqIOSerializer>(new ZqIOOutputMessageSerializer()));
    return MakeAcceptedSocket(property, tls);
}

ZqSharedPtrT<ZqIODevice> ZqIOListenerHandler::MakeAcceptedSocket(
    ZqSharedPtrT<ZqIOServerSocketProperty> property, bool tls) {
    // Null when no device is attached or the device is not a listener; both give the empty result.
    auto* listener = dynamic_cast<ZqSocketListener*>(device.Get());
    if (listener == nullptr || !property) return {};
    ZqIOManager* manager = listener->GetManager();
    if (manager == nullptr || manager->GetState() != ZqIOManager::kOpen) return {};
    // Set before the socket is constructed over this property, so the listener is already there
    // for it; the reference also keeps the listener alive as long as the property holds it.
    property->SetListener(ZqSharedPtrT<ZqSocketListener>(listener));
    ZqSharedPtrT<ZqIODevice> socket;
    if (tls) {
        ZqSharedPtrT<ZqIOSSLContext> context = manager->GetServerTls();
        if (!context) return {};
        property->SetSSLContext(context);
        socket = new ZqAsyncSSLSocket(ZqSharedPtrT<ZqIOManager>(manager), property);
    } else {
        socket = new ZqAsyncSocket(ZqSharedPtrT<ZqIOManager>(manager), property);
    }
    // A socket that could not be registered is not handed out, because CloseAll on this list is
    // how the listener reaches its sockets.
    if (!listener->GetAccepted().Add(socket)) return {};
    return socket;
}

// ---- ZqSocketListener -----------------------------------------------------------

ZqSocketListener::ZqSocketListener(ZqSharedPtrT<ZqIOManager> owner,
                                   ZqSharedPtrT<ZqIODeviceProperty> settings)
    : ZqIODevice(owner, std::move(settings)),
      ioContext(owner->GetIoContext()),
      stat(new ZqIOStat(ZqIOStat::kListener)),
      acceptor(*ioContext) {
    stat->SetParent(owner->GetTotalStat());
}

ZqSocketListener::~ZqSocketListener() = default;

boost::system::error_code ZqSocketListener::Open() {
    auto* settings = static_cast<ZqSocketListenerProperty*>(property.Get());
    std::string host;
    std::string port;
    if (!SplitHostPort(settings->GetAddress(), host, port)) {
        // A client needs a port; a listener may leave the choice to the system.
        const std::string& address = settings->GetAddress();
        // The port must be exactly "0": "localhost:0" has its first colon at 9, giving host
        // "localhost" and port "0".
        const std::size_t colon = address.find(':');
        if (colon == std::string::npos || address.compare(colon + 1, std::string::npos, "0") != 0) {
            return ZqMakeError(kZqErrorInvalidArgument);
        }
        host = address.substr(0, colon);
        port = "0";
    }
    boost::system::error_code error;
    tcp::resolver resolver(*ioContext);
    const tcp::resolver::results_type endpoints =
        resolver.resolve(host, port, tcp::resolver::address_configured, error);
    if (error) return error;
    if (endpoints.empty()) return boost::asio::error::host_not_found;
    const tcp::endpoint endpoint = endpoints.begin()->endpoint();
    if (acceptor.open(endpoint.protocol(), error)) return error;
    // Has to precede bind, which is where address reuse takes effect.
    if (acceptor.set_option(tcp::acceptor::reuse_address(true), error)) return error;
    if (acceptor.bind(endpoint, error)) return error;
    if (acceptor.listen(tcp::acceptor::max_listen_connections, error)) return error;
    // Read back from the socket, since `endpoint` still says 0 when the system chose the port.
    const tcp::endpoint bound = acceptor.local_endpoint(error);
    if (error) return error;
    boundPort.store(bound.port(), std::memory_order_release);
    manager->RaiseEvent(ZqSharedPtrT<ZqIODevice>(this), IOEventConnected);
    return {};
}

bool ZqSocketListener::Close() {
    manager->RaiseEvent(ZqSharedPtrT<ZqIODevice>(this), IOEventClose);
    return false;
}

void ZqSocketListener::HandleEvent(ZqIOEventID id) {
    if (id == IOEventConnected) {
        for (int i = 0; i < kPendingAccepts; ++i) {
            // Looked up again on each pass, so a handler detached during OnAcceptDone ends the
            // loop.
            auto* handler = dynamic_cast<ZqIOListenerHandler*>(GetHandler());
            if (handler == nullptr) break;
            boost::system::error_code ok;
            handler->OnAcceptDone(&ok);
        }
    } else if (id == IOEventClose) {
        // The acceptor goes first, so no further connection is taken while the accepted sockets
        // are closing.
        boost::system::error_code ignored;
        acceptor.close(ignored);
        accepted.CloseAll();
    }
}

}  // namespace ZqL::IO
