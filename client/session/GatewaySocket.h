#pragma once
// The client socket of the gateway link: the foundation's TCP device with its KVX frames, whose
// requests leave straight from the calling thread. Reads, the open and the close stay with the
// IO thread; a send takes the socket's write lock, which the close takes too, so no send ever
// reaches a closed or reused descriptor. Frames that several threads send at once leave in one
// write. Every buffer that held a frame is wiped once written, and before it is freed or grown:
// a login frame leaves no copy in the process.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "client/foundation/ZqSharedObject.h"
#include "client/io/ZqAsyncSocket.h"

namespace ZqL::KVX {
class KVXFieldTypeManager;
class KVXMessage;
class KVXMessageArchive;
}  // namespace ZqL::KVX

namespace vexa::client {

// What the endpoint needs of the link's socket, over plain TCP or over TLS.
class GatewayLinkSocket {
public:
    // Sends one request frame; false when the socket is not open or the frame cannot be encoded
    // or written.
    virtual bool SendMessage(const ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage>& message) = 0;
    virtual ZqL::IO::ZqIODevice& Device() = 0;

protected:
    ~GatewayLinkSocket() = default;
};

// Large enough for every request, so a frame buffer never grows (a grown buffer would leave its
// old bytes unwiped in freed memory).
inline constexpr std::size_t kGatewayFrameReserve = 16 * 1024;

class GatewaySocket final : public ZqL::IO::ZqAsyncSocket, public GatewayLinkSocket {
public:
    // A send that cannot go on for this long (the gateway reads nothing) fails.
    static constexpr int kSendLimitMs = 10000;

    // Made, listed in the manager's devices and given its frame serializers, like the manager's
    // own client sockets; empty while the manager is not open.
    ~GatewaySocket() override;

    static ZqL::ZqSharedPtrT<GatewaySocket> Create(
        ZqL::IO::ZqIOManager& manager, const std::string& address,
        ZqL::ZqSharedPtrT<ZqL::KVX::KVXFieldTypeManager> types,
        ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> archive,
        std::uint32_t connectTimeoutSeconds);

    // Encodes the message and writes the whole frame on the calling thread. False when the
    // socket is not open, the frame cannot be encoded or the write fails; a frame cut short
    // closes the link, since the stream can no longer be read by the gateway.
    bool SendMessage(const ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage>& message) override;
    ZqL::IO::ZqIODevice& Device() override { return *this; }

private:
    GatewaySocket(ZqL::ZqSharedPtrT<ZqL::IO::ZqIOManager> owner,
                  ZqL::ZqSharedPtrT<ZqL::IO::ZqIODeviceProperty> settings,
                  ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> archive);
    void ShutdownAndClose() override;
    // Queues the frame; the first sender that finds no write under way writes what is queued,
    // its own frame and those that other threads queue meanwhile, in as few writes as it can.
    bool WriteFrame(const char* data, std::size_t size);
    bool WriteAll(const char* data, std::size_t size);

    ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> m_archive;
    std::mutex m_queueLock;
    std::vector<char> m_queued;  // under m_queueLock
    bool m_writing = false;      // under m_queueLock: a sender is writing
    std::vector<char> m_batch;   // the writing sender's, swapped with m_queued
    std::mutex m_writeLock;
    std::atomic<bool> m_closing{false};
    bool m_shut = false;  // under m_writeLock
};

}  // namespace vexa::client
