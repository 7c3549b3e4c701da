/*
 * Sends encoded frames over TLS: the calling thread encodes, and the socket's strand does the
 * write. SendMessage posts a task that holds references to both the frame and the socket, so its
 * true means handed over, not written. When a write completes, HandleEvent wipes the send buffer
 * and closes the link if the write failed. Create gives an empty pointer unless the manager is
 * open and has a client TLS context.
 */
#include "client/session/GatewayTlsSocket.h"

#include <strings.h>

#include <utility>
#include <vector>

#include <boost/asio/post.hpp>

#include "client/io/ZqIOAsio.h"
#include "client/io/ZqIOManager.h"
#include "client/io/ZqIOSocketProperty.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "client/protocol/ZqIOKVXMessageSerializer.h"

namespace vexa::client {
namespace {

// One encoded request on its way to the IO thread; wiped when the socket lets it go.
class WipedFrame final : public ZqL::ZqSharedObjectImplT<ZqL::ZqSharedObject> {
public:
    // Reserved up front, since a vector that grows frees its old storage without wiping it.
    WipedFrame() { bytes.reserve(kGatewayFrameReserve); }
    ~WipedFrame() override {
        if (!bytes.empty()) explicit_bzero(bytes.data(), bytes.size());
    }
    std::vector<char> bytes;
};

}  // namespace

ZqL::ZqSharedPtrT<GatewayTlsSocket> GatewayTlsSocket::Create(
    ZqL::IO::ZqIOManager& manager, const std::string& address,
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> types,
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> archive, std::uint32_t connectTimeoutSeconds) {
    if (manager.GetState() != ZqL::IO::ZqIOManager::kOpen) return {};
    ZqL::ZqSharedPtrT<ZqL::IO::ZqIOSSLContext> context = manager.GetClientTls();
    // Without a TLS context no socket is made at all, rather than one that would talk plain TCP.
    if (!context) return {};
    ZqL::ZqSharedPtrT<ZqL::IO::ZqClientSocketProperty> property(
        new ZqL::IO::ZqClientSocketProperty());
    property->SetAddress(address);
    property->SetConnectTimeout(connectTimeoutSeconds);
    property->SetSSLContext(context);
    property->AppendSerializer(ZqL::ZqSharedPtrT<ZqL::IO::ZqIOSerializer>(
        new ZqL::IO::ZqIOKVXMessageSerializer(std::move(types), archive)));
    property->AppendSerializer(
        ZqL::ZqSharedPtrT<ZqL::IO::ZqIOSerializer>(new ZqL::IO::ZqIOOutputMessageSerializer()));
    ZqL::ZqSharedPtrT<GatewayTlsSocket> socket(new GatewayTlsSocket(
        ZqL::ZqSharedPtrT<ZqL::IO::ZqIOManager>(&manager),
        ZqL::ZqSharedPtrT<ZqL::IO::ZqIODeviceProperty>(property.Get()), std::move(archive)));
    if (!manager.GetDevices().Add(ZqL::ZqSharedPtrT<ZqL::IO::ZqIODevice>(socket.Get()))) return {};
    return socket;
}

GatewayTlsSocket::GatewayTlsSocket(ZqL::ZqSharedPtrT<ZqL::IO::ZqIOManager> owner,
                                   ZqL::ZqSharedPtrT<ZqL::IO::ZqIODeviceProperty> settings,
                                   ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> archive)
    : ZqAsyncSSLSocket(std::move(owner), std::move(settings)), m_archive(std::move(archive)) {
    // Reserved before any frame, so the buffer does not grow under a login frame.
    sendBuffer->Reserve(static_cast<std::uint32_t>(kGatewayFrameReserve));
}

bool GatewayTlsSocket::SendMessage(const ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage>& message) {
    if (!message || !m_archive || IsClosed()) return false;
    // A new frame for every send, not a reused per-thread buffer: the bytes must outlive this
    // call, until the posted write is done with them.
    ZqL::ZqSharedPtrT<WipedFrame> frame(new WipedFrame());
    {
        ZqL::KVX::KVXBufferWriterT<std::vector<char>> writer(&frame->bytes);
        if (!m_archive->WriteMessage(message, &writer)) return false;
    }
    if (frame->bytes.empty()) return false;
    // Once the IO thread is gone nothing would run the write, and the queued work would keep
    // this socket alive.
    if (manager->GetState() != ZqL::IO::ZqIOManager::kOpen) return false;
    // The task's own reference keeps the socket alive until it has run, even if the caller drops
    // its pointer right after this call.
    ZqL::ZqSharedPtrT<GatewayTlsSocket> self(this);
    // A strand runs its handlers one at a time, so sends posted by several threads do not enter
    // Send together.
    boost::asio::post(*strand, [self, frame] {
        // The frame goes along as an object beside its raw pointer, so that its owner can be held
        // with the bytes.
        self->Send(frame->bytes.data(), static_cast<int>(frame->bytes.size()),
                   ZqL::ZqSharedPtrT<ZqL::ZqSharedObject>(frame.Get()));
    });
    return true;
}

void GatewayTlsSocket::HandleEvent(ZqL::IO::ZqIOEventID id) {
    // Events other than a finished write pass straight to the base class.
    if (id != ZqL::IO::IOEventWritten) {
        ZqAsyncSSLSocket::HandleEvent(id);
        return;
    }
    if (sendBuffer->size != 0) explicit_bzero(sendBuffer->data, sendBuffer->size);
    // Read before the base handler runs, so that the decision below rests on this write's outcome
    // whatever the handler does to writeError. The link may also be closed by then, hence the
    // IsClosed test.
    const bool failed = static_cast<bool>(writeError);
    ZqAsyncSSLSocket::HandleEvent(id);
    // A frame cut short leaves a stream the gateway can no longer read.
    if (failed && !IsClosed()) Close();
}

}  // namespace vexa::client
