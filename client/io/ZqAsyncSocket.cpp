/*
 * Drives one TCP connection, outgoing or accepted, from open to close by turning asio completions
 * into manager events. Open starts a connect or an accept, whose result is stored in the settings
 * and reaches OpenTail through HandleEvent; OpenTail informs the handler, starts reading and sends
 * what was queued. Completion callbacks record results in members before raising their event, and
 * HandleEvent then reads those members. An orderly end normally comes from a failed read: closing
 * the socket makes the pending read fail, and its event runs ClosedStep, which takes effect once.
 * Pending operations hold a shared pointer to the socket, so it outlives them.
 */
#include "client/io/ZqAsyncSocket.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/write.hpp>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "client/foundation/ZqFileSystem.h"
#include "client/foundation/ZqIOError.h"
#include "client/foundation/ZqStringUtil.h"
#include "client/io/ZqIOAsio.h"
#include "client/io/ZqIOManager.h"
#include "client/io/ZqIOSocketProperty.h"
#include "client/io/ZqSocketListener.h"
#include "platform/Clock.h"

namespace ZqL::IO {
namespace {

using boost::asio::ip::tcp;

// Capture record headers: CR LF, the record's name and a rule, CR LF.
constexpr char kSendHeader[] = "\r\nsend>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\r\n";
constexpr char kReceiveHeader[] = "\r\nrecv<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\r\n";
constexpr char kCloseHeader[] = "\r\nclose--------------------------------\r\n";

std::time_t NowSeconds() {
    return std::chrono::system_clock::to_time_t(vexa::platform::CurrentClock().Now());
}

// The port part read as strtol reads it; 0 when it does not read as a port.
long ReadPort(const std::string& text) {
    // strtol reports overflow only through errno and does not clear it on success, so an old
    // ERANGE would otherwise reject a good port.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Text without leading digits leaves end at the start. "443" gives 443, while "", "abc", "0"
    // and "65536" all give 0, which callers treat as no port.
    if (end == text.c_str() || errno == ERANGE || value <= 0 || value > 65535) return 0;
    return value;
}

}  // namespace

// ---- address texts ------------------------------------------------------------

bool SplitHostPort(const std::string& text, std::string& host, std::string& port) {
    // The split is at the first colon, so "example:80" gives "example" and "80". An IPv6 text such
    // as "::1:80" fails, because its port part would be ":1:80". host and port are written only on
    // success.
    const std::size_t colon = text.find(':');
    if (text.empty() || colon == std::string::npos) return false;
    std::string portText = text.substr(colon + 1);
    if (ReadPort(portText) == 0) return false;
    host = text.substr(0, colon);
    port = std::move(portText);
    return true;
}

bool SplitHostPortNumber(const std::string& text, std::string& host, int& port) {
    std::string portText;
    if (!SplitHostPort(text, host, portText)) return false;
    port = static_cast<int>(ReadPort(portText));
    return true;
}

std::string JoinHostPort(const std::string& host, int port) {
    return host + ZqFormat(":%d", port);
}

// ---- ZqAsyncSocket ------------------------------------------------------------

ZqAsyncSocket::ZqAsyncSocket(ZqSharedPtrT<ZqIOManager> owner,
                             ZqSharedPtrT<ZqIODeviceProperty> settings)
    : ZqIOFileDevice(owner, std::move(settings)),
      ioContext(owner->GetIoContext()),
      socket(*ioContext),
      strand(owner->GetStrand()),
      createTime(NowSeconds()),
      sendBuffer(new ZqDynBuffer()) {
    sendBuffer->Reserve(kZqSocketSendBufferReserve);
}

ZqAsyncSocket::~ZqAsyncSocket() {
    if (connectTimer) {
        boost::system::error_code ignored;
        connectTimer->cancel(ignored);
        connectTimer.reset();
    }
}

ZqAsyncSocketProperty* ZqAsyncSocket::Settings() const {
    return static_cast<ZqAsyncSocketProperty*>(property.Get());
}

boost::system::error_code ZqAsyncSocket::Open() {
    // While the manager is not open, no event is raised and openStarted stays false, which makes a
    // later IOEventClose run ClosedStep directly.
    if (manager->GetState() != ZqIOManager::kOpen) return {};
    openStarted = true;
    ZqSharedPtrT<ZqAsyncSocket> self(this);
    if (Settings()->IsClient()) {
        auto* client = static_cast<ZqClientSocketProperty*>(Settings());
        stat.SetParent(manager->GetClientStat());

        std::string host;
        std::string port;
        if (!SplitHostPort(client->GetAddress(), host, port)) {
            // A failure to start is reported like a failed connect, through the settings' error
            // code and IOEventConnected. Open itself returns no error, so callers must wait for
            // the event.
            OnConnect(ZqMakeError(kZqErrorInvalidArgument));
            return {};
        }
        boost::system::error_code error;
        tcp::resolver resolver(*ioContext);
        // This resolve is synchronous and holds up the calling thread until it ends.
        // address_configured limits the results to address families configured on this machine.
        const tcp::resolver::results_type endpoints =
            resolver.resolve(host, port, tcp::resolver::address_configured, error);
        if (!error && endpoints.empty()) error = boost::asio::error::host_not_found;
        if (error) {
            OnConnect(error);
            return {};
        }
        try {
            if (const std::uint32_t seconds = client->GetConnectTimeout(); seconds != 0) {
                auto timer = std::make_unique<ZqIOTimer>(*ioContext);
                if (connectTimer) {
                    boost::system::error_code ignored;
                    connectTimer->cancel(ignored);
                }
                connectTimer = std::move(timer);
                // The limit starts after name resolution, so it does not cover the time spent in
                // resolve. A timeout of 0 seconds sets no timer.
                connectTimer->expires_after(std::chrono::seconds(std::uint64_t{seconds}));
                connectTimer->async_wait(
                    [self](const boost::system::error_code& e) { self->OnConnectTimeout(e); });
            }
            // The first resolved endpoint is the one tried. The callback's self keeps the socket
            // alive until the connect ends.
            socket.async_connect(
                endpoints.begin()->endpoint(),
                [self](const boost::system::error_code& e) { self->OnConnect(e); });
        } catch (const boost::system::system_error& e) {
            OnConnect(e.code());
        }
        return {};
    }

    ZqSharedPtrT<ZqSocketListener> listener =
        static_cast<ZqIOServerSocketProperty*>(Settings())->GetListener();
    if (!listener) {
        OnAccept(ZqMakeError(kZqErrorInvalidArgument));
        return {};
    }
    stat.SetParent(ZqSharedPtrT<ZqIOStat>(listener->GetStat()));
    try {
        // The accepted connection is placed in this object's own socket, so the device must exist
        // before the peer arrives.
        listener->GetAcceptor().async_accept(
            socket, [self](const boost::system::error_code& e) { self->OnAccept(e); });
    } catch (const boost::system::system_error& e) {
        OnAccept(e.code());
    }
    return {};
}

bool ZqAsyncSocket::Close() {
    // The socket is not touched here; the shutdown happens when HandleEvent receives IOEventClose.
    manager->RaiseEvent(ZqSharedPtrT<ZqIODevice>(this), IOEventClose);
    return false;
}

// The error is not examined, so a cancelled wait raises IOEventTimeout just as an expired one
// does. HandleEvent ignores the event once openDone is set.
void ZqAsyncSocket::OnConnectTimeout(const boost::system::error_code&) {
    manager->RaiseEvent(ZqSharedPtrT<ZqIODevice>(this), IOEventTimeout);
}

void ZqAsyncSocket::OnConnect(const boost::system::error_code& error) {
    Settings()->SetErrorCode(error);
    manager->RaiseEvent(ZqSharedPtrT<ZqIODevice>(this), IOEventConnected);
}

void ZqAsyncSocket::OnAccept(const boost::system::error_code& error) {
    Settings()->SetErrorCode(error);
    manager->RaiseEvent(ZqSharedPtrT<ZqIODevice>(this), IOEventAccepted);
}

// Stores the result and decodes the bytes before raising the event, so the chain already holds the
// input when HandleEvent runs.
void ZqAsyncSocket::OnRead(const boost::system::error_code& error, unsigned bytes) {
    bytesRead += bytes;
    lastRead = bytes;
    received = bytes;
    ZqIORecord record;
    record.type = kZqIORecordRead;
    record.state = error ? kZqIORecordEnded : kZqIORecordDelivered;
    record.data = receiveBuffer;
    record.len = static_cast<int>(bytes);
    if (error) {
        // An error without bytes, including an orderly end by the peer, becomes kZqErrorNoData; an
        // error that comes with bytes keeps its own code.
        readError = bytes > 0 ? error : ZqMakeError(kZqErrorNoData);
        record.SetError(readError);
    }
    if (ZqFileDeviceProperty* chain = GetSerializer(); chain && chain->bottom) {
        chain->bottom->ClearInput();
        // The ended record is decoded too, so the chain learns of the end. If decoding fails on a
        // good read, readError is set, and the read event then closes the connection.
        if (!chain->bottom->Decode(&record) && !readError) {
            readError = ZqMakeError(kZqErrorUndecodable);
        }
    }
    manager->RaiseEvent(ZqSharedPtrT<ZqIODevice>(this), IOEventRead);
}

void ZqAsyncSocket::OnWrite(const boost::system::error_code& error, unsigned bytes) {
    bytesWritten += bytes;
    written = bytes;
    lastWrite = bytes;
    writeError = error;
    manager->RaiseEvent(ZqSharedPtrT<ZqIODevice>(this), IOEventWritten);
}

void ZqAsyncSocket::StartRead() {
    // Reading is refused while closed; OpenTail clears that flag before it starts the first read.
    if (IsClosed()) return;
    received = 0;
    ZqSharedPtrT<ZqAsyncSocket> self(this);
    socket.async_read_some(
        boost::asio::buffer(receiveBuffer, kZqSocketReceiveBufferSize),
        boost::asio::bind_executor(static_cast<boost::asio::io_context::strand&>(*strand),
                                   [self](const boost::system::error_code& e, std::size_t n) {
                                       self->OnRead(e, static_cast<unsigned>(n));
                                   }));
}

// Copies the queued ranges into sendBuffer and returns true when the caller should send them. On
// false the caller must do nothing more: the list was released, there was nothing to send, or a
// failed write has already been reported.
bool ZqAsyncSocket::GatherWriting() {
    ZqFileDeviceProperty* chain = GetSerializer();
    if (IsClosed() || GetHandler() == nullptr) {
        // Nothing can leave: release the write list rather than leave it in
        // flight for ever.
        chain->top->WriteDone();
        return false;
    }
    ZqIORequest req;
    chain->bottom->GetWriting(&req);
    if (req.kind != kZqIORequestBuffers || req.ptr == nullptr) return false;
    const auto& ranges = *static_cast<std::vector<ZqIOBuffer>*>(req.ptr);

    // Summed in 64 bits so that the limit check below sees the real size. Three ranges of
    // 2000000000 bytes make 6000000000, which is refused; a 32-bit sum would wrap to 1705032704
    // and pass.
    std::uint64_t total = 0;
    for (const ZqIOBuffer& range : ranges) {
        if (range.data != nullptr && range.len > 0) total += static_cast<std::uint32_t>(range.len);
    }
    // The capture is written before the bytes are gathered or sent, so it shows what was queued
    // even when the write then fails. A TLS socket also gathers here, so its capture holds the
    // bytes before encryption.
    if (captureFile) {
        WriteCapture(kSendHeader, true, static_cast<std::uint32_t>(total));
        for (const ZqIOBuffer& range : ranges) {
            if (range.data != nullptr && range.len > 0) {
                captureFile->Write(range.data, static_cast<unsigned>(range.len));
            }
        }
    }

    // Gathering restarts at the front of the buffer. Its bytes must stay unchanged until the write
    // completes, since asio refers to them without copying.
    sendBuffer->size = 0;
    bool gathered = total <= UINT32_MAX && sendBuffer->Reserve(static_cast<std::uint32_t>(total));
    for (const ZqIOBuffer& range : ranges) {
        if (!gathered) break;
        if (range.data == nullptr || range.len <= 0) continue;
        const auto n = static_cast<std::uint32_t>(range.len);
        std::memcpy(sendBuffer->data + sendBuffer->size, range.data, n);
        sendBuffer->size += n;
    }
    if (!gathered) {
        // The bytes cannot be gathered: the write fails as a whole.
        sendBuffer->size = 0;
        written = 0;
        writeError = boost::asio::error::no_buffer_space;
        // Raises the same event as a finished write, so HandleEvent counts 0 bytes and calls
        // CompleteWrite(false).
        manager->RaiseEvent(ZqSharedPtrT<ZqIODevice>(this), IOEventWritten);
        return false;
    }
    return true;
}

void ZqAsyncSocket::StartWrite() {
    if (!GatherWriting()) return;
    ZqSharedPtrT<ZqAsyncSocket> self(this);
    // async_write goes on until all bytes are sent or an error occurs, so OnWrite comes once per
    // gathered buffer. After an error its count may be smaller than the buffer.
    boost::asio::async_write(
        socket, boost::asio::buffer(sendBuffer->data, sendBuffer->size),
        boost::asio::bind_executor(static_cast<boost::asio::io_context::strand&>(*strand),
                                   [self](const boost::system::error_code& e, std::size_t n) {
                                       self->OnWrite(e, static_cast<unsigned>(n));
                                   }));
}

void ZqAsyncSocket::HandleEvent(ZqIOEventID id) {
    switch (id) {
        case IOEventAccepted:
            // The listener's handler is told of failed accepts as well, with the error. It hears
            // before OpenTail calls this socket's own handler.
            NotifyListener(&Settings()->GetErrorCode());
            OpenTail();
            break;
        case IOEventConnected:
        case IOEventTlsClientReady:
        case IOEventTlsServerReady:
            OpenTail();
            break;
        case IOEventWritten:
            stat.AddWritten(written);
            CompleteWrite(!writeError);
            break;
        case IOEventRead: {
            stat.AddRead(received);
            bool closing = false;
            // Setting closed below lets this branch run for one read event only; a later event
            // carrying the same readError does not close again.
            if (!IsClosed() && readError) {
                ShutdownAndClose();
                closed.store(true, std::memory_order_release);
                closing = true;
            }
            if (captureFile) {
                // The closing event writes a close record in place of a receive record, so bytes
                // that came with the error are not captured. The name is taken before the file is
                // closed, and "trace" then becomes "trace.log".
                if (closing) {
                    WriteCapture(kCloseHeader, false, 0);
                    const std::string name = captureFile->GetName();
                    captureFile->Close();
                    ZqRenameFile(name.c_str(), (name + ".log").c_str());
                } else {
                    WriteCapture(kReceiveHeader, true, received);
                    captureFile->Write(receiveBuffer, received);
                }
            }
            // The read completes before ClosedStep, which detaches the handler.
            CompleteRead();
            if (closing) ClosedStep();
            break;
        }
        case IOEventClose:
            // Closing makes a pending read complete with an error, and that read's event then runs
            // ClosedStep. Hence ClosedStep is called directly here only if Open never started.
            ShutdownAndClose();
            // Nothing pending will report this socket's end: it never opened.
            if (!openStarted) ClosedStep();
            break;
        case IOEventClosed:
            ShutdownAndClose();
            if (ZqIOEndpointHandler* h = EndpointHandler()) {
                h->OnClose(&Settings()->GetErrorCode());
                property->ClearHandler(h);
            }
            break;
        case IOEventTimeout:
            if (!openDone) {
                boost::system::error_code ignored;
                // Cancelling makes the pending connect complete with operation_aborted. OnConnect
                // then reports it, and OpenTail handles it as any other failed open.
                socket.cancel(ignored);
            }
            break;
        default:
            ZqIOFileDevice::HandleEvent(id);
            break;
    }
}

// Passes the accept's result to the handler of the listener, not to this socket's own. It does
// nothing for a client, without a listener, or when that handler is no ZqIOListenerHandler.
void ZqAsyncSocket::NotifyListener(boost::system::error_code* error) {
    if (Settings()->IsClient()) return;
    ZqSharedPtrT<ZqSocketListener> listener =
        static_cast<ZqIOServerSocketProperty*>(Settings())->GetListener();
    ZqIODeviceProperty* listenerSettings = listener ? listener->GetProperty() : nullptr;
    if (listenerSettings == nullptr) return;
    if (auto* h = dynamic_cast<ZqIOListenerHandler*>(listenerSettings->GetHandler())) {
        h->OnAcceptDone(error);
    }
}

void ZqAsyncSocket::OpenTail() {
    if (!openDone) {
        // Set before the cancel below, because the cancelled wait still raises IOEventTimeout,
        // which must not cancel the operations of an open socket.
        openDone = true;
        if (connectTimer) {
            boost::system::error_code ignored;
            connectTimer->cancel(ignored);
        }
    }
    stat.CountOpen();
    boost::system::error_code& error = Settings()->GetErrorCode();
    bool ok = !error;
    if (ok) {
        // Must come before OnOpen and the first read, as StartRead and GatherWriting refuse to
        // work while the socket counts as closed.
        closed.store(false, std::memory_order_release);
        boost::system::error_code ignored;
        // Turns off Nagle's algorithm so that small writes are not held back to be merged. If the
        // option cannot be set, the connection is used anyway.
        socket.set_option(tcp::no_delay(true), ignored);
    }
    // error refers to the code stored in the settings, so the check below sees a change the
    // handler makes through the pointer. A change to ok has no effect here.
    if (ZqIOEndpointHandler* h = EndpointHandler()) h->OnOpen(&error, &ok);
    if (error) {
        // A failed TLS handshake leaves a connected TCP socket behind: the
        // peer learns of the failure only when it closes.
        ShutdownAndClose();
        ClosedStep();
        return;
    }
    StartReadOnce();
    // Records queued before the socket opened leave now.
    if (GetSerializer()->top->GetPending(nullptr) != 0) TryWrite();
}

void ZqAsyncSocket::ClosedStep() {
    // Several paths can end the same socket, such as a failed open and a failing read. The guard
    // keeps the close from being counted or its handler told twice by this step.
    if (closedStepDone) return;
    closedStepDone = true;
    stat.CountClose();
    if (ZqIOEndpointHandler* h = EndpointHandler()) {
        h->OnClose(&Settings()->GetErrorCode());
        property->ClearHandler(h);
    }
    // Removal from the owner's list may drop the last other reference, so this one keeps the
    // object alive until the function returns.
    ZqSharedPtrT<ZqIODevice> self(this);
    if (Settings()->IsClient()) {
        manager->GetDevices().Remove(this);
    } else if (ZqSharedPtrT<ZqSocketListener> listener =
                   static_cast<ZqIOServerSocketProperty*>(Settings())->GetListener()) {
        listener->GetAccepted().Remove(this);
    }
}

// Errors are ignored because the socket may be unconnected or already closed; one close can pass
// here twice, first for IOEventClose and then for the failed read.
void ZqAsyncSocket::ShutdownAndClose() {
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

void ZqAsyncSocket::WriteCapture(const char* header, bool withCount, std::uint32_t count) {
    captureFile->Write(header, static_cast<unsigned>(std::strlen(header)));
    const std::string stamp = ZqFormatTimeStamp(NowSeconds());
    captureFile->Write(stamp.data(), static_cast<unsigned>(stamp.size()));
    if (withCount) {
        char line[32];
        // Pads the count to eight digits, so 1234 is written as " 00001234". The largest 32-bit
        // value has ten digits and still fits in line.
        const int n = std::snprintf(line, sizeof line, " %08u\r\n", count);
        if (n > 0) captureFile->Write(line, static_cast<unsigned>(n));
    }
}

// The address and port getters ask the live socket each time. When it has no such endpoint, for
// example after closing, they return an empty text or port 0 instead of throwing.
std::string ZqAsyncSocket::GetLocalAddress() const {
    boost::system::error_code error;
    const tcp::endpoint endpoint = socket.local_endpoint(error);
    return error ? std::string() : endpoint.address().to_string(error);
}

unsigned short ZqAsyncSocket::GetLocalPort() const {
    boost::system::error_code error;
    const tcp::endpoint endpoint = socket.local_endpoint(error);
    return error ? 0 : endpoint.port();
}

std::string ZqAsyncSocket::GetRemoteAddress() const {
    boost::system::error_code error;
    const tcp::endpoint endpoint = socket.remote_endpoint(error);
    return error ? std::string() : endpoint.address().to_string(error);
}

unsigned short ZqAsyncSocket::GetRemotePort() const {
    boost::system::error_code error;
    const tcp::endpoint endpoint = socket.remote_endpoint(error);
    return error ? 0 : endpoint.port();
}

// The previous file is handed back still open, so closing it is up to the caller. Passing null
// ends the capture.
ZqSharedPtrT<ZqFile> ZqAsyncSocket::SetCaptureFile(ZqSharedPtrT<ZqFile> file) {
    ZqSharedPtrT<ZqFile> previous = std::move(captureFile);
    captureFile = std::move(file);
    return previous;
}

}  // namespace ZqL::IO
