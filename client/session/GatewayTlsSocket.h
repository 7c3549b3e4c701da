#pragma once
// The gateway link over TLS: the IO layer's TLS socket with the KVX frames. The TLS stream is
// touched only on the IO thread, so a request is encoded on the calling thread into a buffer of
// its own and handed to the IO thread, which queues and writes it. Every buffer that held a frame
// is wiped: the request's when the socket lets it go, the socket's send buffer once written.

#include <cstdint>
#include <string>

#include "client/foundation/ZqSharedObject.h"
#include "client/io/ZqAsyncSSLSocket.h"
#include "client/session/GatewaySocket.h"

namespace vexa::client {

class GatewayTlsSocket final : public ZqL::IO::ZqAsyncSSLSocket, public GatewayLinkSocket {
public:
    // Made like GatewaySocket::Create, over the manager's client TLS context; empty while the
    // manager is not open or holds no client TLS context.
    static ZqL::ZqSharedPtrT<GatewayTlsSocket> Create(
        ZqL::IO::ZqIOManager& manager, const std::string& address,
        ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> types,
        ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> archive,
        std::uint32_t connectTimeoutSeconds);

    // True once the frame is queued for the IO thread; a write that fails later closes the link.
    bool SendMessage(const ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage>& message) override;
    ZqL::IO::ZqIODevice& Device() override { return *this; }

    void HandleEvent(ZqL::IO::ZqIOEventID id) override;

private:
    GatewayTlsSocket(ZqL::ZqSharedPtrT<ZqL::IO::ZqIOManager> owner,
                     ZqL::ZqSharedPtrT<ZqL::IO::ZqIODeviceProperty> settings,
                     ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> archive);

    ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> m_archive;
};

}  // namespace vexa::client
