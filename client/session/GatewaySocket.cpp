#include "client/session/GatewaySocket.h"

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "client/foundation/ZqIOManager.h"
#include "client/foundation/ZqIOSocketProperty.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "client/protocol/ZqIOKVXMessageSerializer.h"

namespace vexa::client {
namespace {

// Large enough for every request, so the buffer never grows (a grown buffer would leave its old
// bytes unwiped in freed memory).
constexpr std::size_t kFrameReserve = 16 * 1024;

// Wipes the frame when the send is over, however it ends.
struct FrameWiper {
    std::vector<char>& frame;
    ~FrameWiper() {
        if (!frame.empty()) explicit_bzero(frame.data(), frame.size());
        frame.clear();
    }
};

}  // namespace

ZqL::ZqSharedPtrT<GatewaySocket> GatewaySocket::Create(
    ZqL::IO::ZqIOManager& manager, const std::string& address,
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> types,
    ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> archive, std::uint32_t connectTimeoutSeconds) {
    if (manager.GetState() != ZqL::IO::ZqIOManager::kOpen) return {};
    ZqL::ZqSharedPtrT<ZqL::IO::ZqClientSocketProperty> property(
        new ZqL::IO::ZqClientSocketProperty());
    property->SetAddress(address);
    property->SetConnectTimeout(connectTimeoutSeconds);
    property->AppendSerializer(ZqL::ZqSharedPtrT<ZqL::IO::ZqIOSerializer>(
        new ZqL::IO::ZqIOKVXMessageSerializer(std::move(types), archive)));
    property->AppendSerializer(
        ZqL::ZqSharedPtrT<ZqL::IO::ZqIOSerializer>(new ZqL::IO::ZqIOOutputMessageSerializer()));
    ZqL::ZqSharedPtrT<GatewaySocket> socket(
        new GatewaySocket(ZqL::ZqSharedPtrT<ZqL::IO::ZqIOManager>(&manager),
                          ZqL::ZqSharedPtrT<ZqL::IO::ZqIODeviceProperty>(property.Get()),
                          std::move(archive)));
    if (!manager.GetDevices().Add(ZqL::ZqSharedPtrT<ZqL::IO::ZqIODevice>(socket.Get()))) return {};
    return socket;
}

GatewaySocket::GatewaySocket(ZqL::ZqSharedPtrT<ZqL::IO::ZqIOManager> manager,
                             ZqL::ZqSharedPtrT<ZqL::IO::ZqIODeviceProperty> property,
                             ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> archive)
    : ZqAsyncSocket(std::move(manager), std::move(property)), m_archive(std::move(archive)) {}

bool GatewaySocket::SendMessage(const ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage>& message) {
    if (!message || !m_archive || IsClosed()) return false;
    thread_local std::vector<char> frame;
    if (frame.capacity() < kFrameReserve) frame.reserve(kFrameReserve);
    FrameWiper wiper{frame};
    frame.clear();
    {
        ZqL::KVX::KVXBufferWriterT<std::vector<char>> writer(&frame);
        if (!m_archive->WriteMessage(message, &writer)) return false;
    }
    if (frame.empty()) return false;
    if (WriteAll(frame.data(), frame.size())) return true;
    Close();
    return false;
}

bool GatewaySocket::WriteAll(const char* data, std::size_t size) {
    std::lock_guard<std::mutex> guard(m_writeLock);
    if (m_shut || IsClosed()) return false;
    const int fd = socket.native_handle();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendLimitMs);
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The gateway reads slowly: wait in short slices, so that a close waiting for the
            // write lock is kept waiting no longer than one slice.
            if (m_closing.load(std::memory_order_acquire) ||
                std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
            continue;
        }
        return false;
    }
    stat.AddWritten(static_cast<unsigned>(size));
    return true;
}

void GatewaySocket::ShutdownAndClose() {
    m_closing.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> guard(m_writeLock);
    m_shut = true;
    ZqAsyncSocket::ShutdownAndClose();
}

}  // namespace vexa::client
