#pragma once
// The listening socket. Its Open resolves, binds and listens at once; it
// keeps five accepts pending through the handler attached to its settings,
// which makes one server-side socket per accept. Accepted sockets are listed
// in its own device list, take their statistics' parent and their acceptor
// from it, and leave the list when they close. The manager's close does not
// close a listener but waits for its sockets: the owner closes the listener
// first.

#include <atomic>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "client/io/ZqIODevice.h"

namespace boost::asio {
class io_context;
}

namespace ZqL::KVX {
class KVXFieldTypeManager;
class KVXMessageArchive;
}  // namespace ZqL::KVX

namespace ZqL::IO {

class ZqIOServerSocketProperty;

// The handler a listener expects in its settings. It is told when the
// listener opens (five times) and when each accept finishes, and its task on
// every call is to make the next server-side socket with one of its factories
// and attach an endpoint handler to it, which posts the next accept.
class ZqIOListenerHandler : public ZqIODeviceHandler {
public:
    virtual void OnAcceptDone(boost::system::error_code* error) = 0;

    // Server-side sockets of the attached listener, registered in its list;
    // empty when no listener is attached or the manager is not open. TLS
    // sockets need the manager's server TLS context.
    ZqSharedPtrT<ZqIODevice> CreateAcceptedSocket(
        ZqSharedPtrT<KVX::KVXFieldTypeManager> typeManager,
        ZqSharedPtrT<KVX::KVXMessageArchive> archive, bool tls);
    ZqSharedPtrT<ZqIODevice> CreateProtoBufAcceptedSocket(bool tls);
    ZqSharedPtrT<ZqIODevice> CreateRawAcceptedSocket(bool tls);

    // Builds and registers a server-side socket over `property`.
    ZqSharedPtrT<ZqIODevice> MakeAcceptedSocket(ZqSharedPtrT<ZqIOServerSocketProperty> property,
                                                bool tls);
};

class ZqSocketListener : public ZqIODevice {
public:
    ZqSocketListener(ZqSharedPtrT<ZqIOManager> manager, ZqSharedPtrT<ZqIODeviceProperty> property);
    ~ZqSocketListener() override;

    // Splits and resolves the address, opens, binds and listens, then raises
    // IOEventConnected. kZqErrorInvalidArgument for an address that does not
    // split; otherwise the first failing step's error, with nothing raised.
    // Port 0 lets the system choose a free port; GetBoundPort tells which.
    boost::system::error_code Open() override;
    // The port the listener is bound to; 0 before it has opened.
    unsigned short GetBoundPort() const { return boundPort.load(std::memory_order_acquire); }
    // Raises IOEventClose: the acceptor closes and every accepted socket is
    // asked to close.
    bool Close() override;
    void HandleEvent(ZqIOEventID id) override;
    ZqIOStat* GetStat() override { return stat.Get(); }

    boost::asio::ip::tcp::acceptor& GetAcceptor() { return acceptor; }
    ZqEndpointDeviceList& GetAccepted() { return accepted; }

private:
    std::shared_ptr<boost::asio::io_context> ioContext;  // outlives the acceptor
    ZqSharedPtrT<ZqIOStat> stat;
    boost::asio::ip::tcp::acceptor acceptor;
    ZqEndpointDeviceList accepted;
    std::atomic<unsigned short> boundPort{0};
};

}  // namespace ZqL::IO
