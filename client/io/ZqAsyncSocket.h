#pragma once
// The TCP stream device: one client connection that it opens itself, or one
// server-side connection taken over from a listener. Reads go into a fixed
// 20480-byte buffer and are decoded on the IO thread; everything waiting in
// the bottom serializer's writing list leaves in one gathered write.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "client/foundation/ZqBuffer.h"
#include "client/foundation/ZqFile.h"
#include "client/io/ZqIODevice.h"

namespace boost::asio {
class io_context;
}

namespace ZqL::IO {

class ZqIOStrand;
class ZqIOTimer;
class ZqAsyncSocketProperty;

inline constexpr unsigned kZqSocketReceiveBufferSize = 20480;
inline constexpr unsigned kZqSocketSendBufferReserve = 10240;

class ZqAsyncSocket : public ZqIOFileDevice {
public:
    ZqAsyncSocket(ZqSharedPtrT<ZqIOManager> manager, ZqSharedPtrT<ZqIODeviceProperty> property);
    ~ZqAsyncSocket() override;

    // Starts the connect (client) or the accept (server side). Always
    // success: every failure arrives as an open event with the error in the
    // settings. Nothing starts while the manager is not open.
    boost::system::error_code Open() override;
    // Raises IOEventClose; the close happens on the dispatcher thread.
    bool Close() override;
    void HandleEvent(ZqIOEventID id) override;
    ZqIOStat* GetStat() override { return &stat; }
    void StartWrite() override;
    void StartRead() override;
    virtual bool IsClosed() { return closed.load(std::memory_order_acquire); }

    // Completions, on IO threads: they store results and raise events.
    virtual void OnConnectTimeout(const boost::system::error_code& error);
    virtual void OnConnect(const boost::system::error_code& error);
    virtual void OnAccept(const boost::system::error_code& error);
    virtual void OnRead(const boost::system::error_code& error, unsigned bytes);
    virtual void OnWrite(const boost::system::error_code& error, unsigned bytes);

    // Empty text or 0 when the endpoint cannot be read.
    std::string GetLocalAddress() const;
    unsigned short GetLocalPort() const;
    std::string GetRemoteAddress() const;
    unsigned short GetRemotePort() const;
    const std::time_t* GetCreateTime() const { return &createTime; }

    // Makes `file` (possibly null) the capture file and returns the previous
    // one. The capture holds the raw traffic, passwords included: it stays
    // off unless a caller switches it on. Set it before the socket opens.
    ZqSharedPtrT<ZqFile> SetCaptureFile(ZqSharedPtrT<ZqFile> file);

protected:
    bool CanStartWrite() override { return !IsClosed(); }
    ZqAsyncSocketProperty* Settings() const;
    // Success or failure of the open step whose event is handled (0, 1, 4, 5).
    void OpenTail();
    // Reports the close once, then leaves the device list.
    void ClosedStep();
    // Shuts the TCP connection down both ways and closes it; errors ignored.
    virtual void ShutdownAndClose();
    // The first steps of a write: gathers the bottom serializer's writing
    // list into the send buffer (and the capture). False when nothing is to
    // be written; a list that cannot be gathered has then already been
    // reported as a failed write.
    bool GatherWriting();
    // Tells the listener's handler that the accept into this socket ended.
    void NotifyListener(boost::system::error_code* error);
    void WriteCapture(const char* header, bool withCount, std::uint32_t count);

    std::shared_ptr<boost::asio::io_context> ioContext;  // outlives the asio objects below
    boost::asio::ip::tcp::socket socket;
    std::shared_ptr<ZqIOStrand> strand;
    std::unique_ptr<ZqIOTimer> connectTimer;
    ZqSharedPtrT<ZqFile> captureFile;
    std::time_t createTime;
    std::uint64_t bytesRead = 0;
    std::uint32_t lastRead = 0;
    std::uint64_t bytesWritten = 0;
    std::uint32_t lastWrite = 0;
    boost::system::error_code readError;
    // A write that failed: its records are not reported as sent.
    boost::system::error_code writeError;
    std::uint32_t received = 0;
    std::uint32_t written = 0;
    ZqIOStat stat{ZqIOStat::kSocket};
    std::atomic<bool> closed{true};
    // A connect or accept was started: its completion will bring the open
    // event. A socket closed before that leaves its list at once.
    bool openStarted = false;
    bool openDone = false;
    bool closedStepDone = false;
    ZqSharedPtrT<ZqDynBuffer> sendBuffer;
    char receiveBuffer[kZqSocketReceiveBufferSize];
};

// Address texts: host, ':', port. The splits cut at the first ':' and fail
// for an empty text, a text without ':' and a port that does not read as a
// decimal number from 1 to 65535 (read as strtol reads it: leading blanks and
// a sign allowed, reading stops at the first other character). SplitHostPort
// gives the whole text after the ':' as the port.
bool SplitHostPort(const std::string& text, std::string& host, std::string& port);
bool SplitHostPortNumber(const std::string& text, std::string& host, int& port);
std::string JoinHostPort(const std::string& host, int port);

}  // namespace ZqL::IO
