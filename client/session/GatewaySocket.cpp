/*
 * Sends encoded frames over TCP on the calling threads and merges those that arrive while a write
 * is under way. SendMessage encodes into a per-thread buffer, WriteFrame queues the bytes, and one
 * thread at a time drains the queue through WriteAll. The queue lock guards the queue and the
 * writer flag, the write lock guards the descriptor. The writer lets go of the queue lock before
 * it writes, so others can queue while it waits for the gateway.
 */
#include "client/session/GatewaySocket.h"

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "client/io/ZqIOManager.h"
#include "client/io/ZqIOSocketProperty.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "client/protocol/ZqIOKVXMessageSerializer.h"

namespace vexa::client {
namespace {

constexpr std::size_t kFrameReserve = kGatewayFrameReserve;

// explicit_bzero is used because the compiler may drop a plain memset of bytes that are not read
// again. Clearing keeps the capacity, so the buffer can be reused without a new allocation.
void Wipe(std::vector<char>& bytes) {
    if (!bytes.empty()) explicit_bzero(bytes.data(), bytes.size());
    bytes.clear();
}

// Wipes the frame when the send is over, however it ends.
struct FrameWiper {
    std::vector<char>& frame;
    ~FrameWiper() { Wipe(frame); }
};

// Appends without leaving the old bytes unwiped in freed memory when the buffer must grow.
void AppendWiped(std::vector<char>& to, const char* data, std::size_t size) {
    // With 16000 bytes held, a capacity of 16384 and 1000 more to come, 17000 does not fit: a
    // buffer of 32768 is reserved, filled with the old bytes, and the old one is wiped before it
    // is freed.
    if (to.size() + size > to.capacity()) {
        std::vector<char> grown;
        grown.reserve(std::max(to.capacity() * 2, std::max(to.size() + size, kFrameReserve)));
        grown.insert(grown.end(), to.begin(), to.end());
        Wipe(to);
        to.swap(grown);
    }
    to.insert(to.end(), data, data + size);
}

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
    // The archive is copied here and moved only into the socket below, since the serializer and
    // the socket share it.
    property->AppendSerializer(ZqL::ZqSharedPtrT<ZqL::IO::ZqIOSerializer>(
        new ZqL::IO::ZqIOKVXMessageSerializer(std::move(types), archive)));
    property->AppendSerializer(
        ZqL::ZqSharedPtrT<ZqL::IO::ZqIOSerializer>(new ZqL::IO::ZqIOOutputMessageSerializer()));
    ZqL::ZqSharedPtrT<GatewaySocket> socket(new GatewaySocket(
        ZqL::ZqSharedPtrT<ZqL::IO::ZqIOManager>(&manager),
        ZqL::ZqSharedPtrT<ZqL::IO::ZqIODeviceProperty>(property.Get()), std::move(archive)));
    if (!manager.GetDevices().Add(ZqL::ZqSharedPtrT<ZqL::IO::ZqIODevice>(socket.Get()))) return {};
    return socket;
}

GatewaySocket::GatewaySocket(ZqL::ZqSharedPtrT<ZqL::IO::ZqIOManager> owner,
                             ZqL::ZqSharedPtrT<ZqL::IO::ZqIODeviceProperty> settings,
                             ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessageArchive> archive)
    : ZqAsyncSocket(std::move(owner), std::move(settings)), m_archive(std::move(archive)) {}

bool GatewaySocket::SendMessage(const ZqL::ZqSharedPtrT<ZqL::KVX::KVXMessage>& message) {
    if (!message || !m_archive || IsClosed()) return false;
    thread_local std::vector<char> frame;
    if (frame.capacity() < kFrameReserve) frame.reserve(kFrameReserve);
    // Set up before the encoding, so a frame that fails halfway through it is wiped too.
    FrameWiper wiper{frame};
    frame.clear();
    {
        ZqL::KVX::KVXBufferWriterT<std::vector<char>> writer(&frame);
        if (!m_archive->WriteMessage(message, &writer)) return false;
    }
    if (frame.empty()) return false;
    if (WriteFrame(frame.data(), frame.size())) return true;
    Close();
    return false;
}

// True can mean queued rather than sent: when another thread is writing, that thread carries the
// frame and is the one to see a failure and close the link. If A is writing while B and C queue,
// A's next round sends both frames in one WriteAll.
bool GatewaySocket::WriteFrame(const char* data, std::size_t size) {
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_closing.load(std::memory_order_acquire)) return false;
        AppendWiped(m_queued, data, size);
        // The sender under way takes this frame along with its next write.
        if (m_writing) return true;
        m_writing = true;
    }
    bool ok = true;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_queueLock);
            // The empty check and the reset of m_writing share one lock with the append above.
            // Otherwise a frame queued between the two would find a writer that is about to leave,
            // and stay unsent. After a failed write the frames still queued are wiped, not sent.
            if (!ok || m_queued.empty()) {
                Wipe(m_queued);
                m_writing = false;
                return ok;
            }
            // m_batch is empty here, so the swap leaves an empty queue and the two buffers trade
            // their capacity. Only the thread that set m_writing touches m_batch, so it can be
            // written without the queue lock.
            m_batch.swap(m_queued);
        }
        ok = WriteAll(m_batch.data(), m_batch.size());
        Wipe(m_batch);
    }
}

GatewaySocket::~GatewaySocket() {
    Wipe(m_queued);
    Wipe(m_batch);
}

bool GatewaySocket::WriteAll(const char* data, std::size_t size) {
    std::lock_guard<std::mutex> guard(m_writeLock);
    // Tested under the write lock, which the close also takes: the descriptor stays valid until
    // this method returns.
    if (m_shut || IsClosed()) return false;
    const int fd = socket.native_handle();
    // One deadline covers the whole buffer and is not renewed by progress; it is looked at only
    // when the socket takes no more bytes.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendLimitMs);
    std::size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL turns a broken connection into an error instead of a SIGPIPE that could
        // kill the host. MSG_DONTWAIT returns at once when the socket is full. After 600 of 1000
        // bytes, the next round sends the remaining 400.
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
    // Raised before the lock is asked for: a sender waiting in WriteAll holds that lock and gives
    // up only when it sees this flag or its deadline passes.
    m_closing.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> guard(m_writeLock);
    m_shut = true;
    ZqAsyncSocket::ShutdownAndClose();
}

}  // namespace vexa::client
