/*
 * Keeps an append-only text log behind one mutex, and turns a caught exception into a line of
 * debug output. Opening, closing and writing take the same lock, so the stream cannot be closed in
 * the middle of a line. Write joins the time stamp and the escaped text into one buffer before it
 * touches the file. ReportCaught uses none of that state and works without an open log.
 */
#include "client/session/ClientLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <exception>

#include "client/protocol/KVXMessage.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"

namespace vexa::client {

bool ClientLog::Open(const std::string& path) {
    std::lock_guard<std::mutex> guard(m_lock);
    // A second Open keeps the file already in use and reports success, even for another path.
    if (m_file != nullptr) return true;
    // Gateway answers reach this file: it is created for the user alone (fopen would give 0666
    // less the umask).
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    m_file = ::fdopen(fd, "ab");
    // fdopen takes over the descriptor only when it succeeds; after a failure it would leak if not
    // closed here.
    if (m_file == nullptr) ::close(fd);
    return m_file != nullptr;
}

void ClientLog::Close() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_file != nullptr) std::fclose(m_file);
    m_file = nullptr;
}

bool ClientLog::IsOpen() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_file != nullptr;
}

std::string ClientLog::TimeStamp() {
    const std::time_t now =
        std::chrono::system_clock::to_time_t(vexa::platform::CurrentClock().Now());
    std::tm local{};
    char stamp[16] = "";
    if (localtime_r(&now, &local) == nullptr) return "00:00:00 ";
    std::strftime(stamp, sizeof stamp, "%H:%M:%S ", &local);
    return stamp;
}

std::string ClientLog::Escape(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, pass the test below
        // 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            // The high half comes first: a line feed, 0x0A, gives '0' then 'A', so "\x0A".
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

void ClientLog::Write(std::string_view text) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_file == nullptr) return;
    std::string line = TimeStamp();
    line.append(Escape(text));
    line.append("\r\n");
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fflush(m_file);
}

void ReportCaught(const char* where) noexcept {
    try {
        std::string text = "VEXAClient: ";
        text += where;
        text += ": ";
        try {
            // Rethrows the exception in flight so that the handlers below can sort it by type.
            // With none in flight this would end the process, hence the need for a surrounding
            // catch block.
            throw;
        } catch (const ZqL::KVX::KVXMessageException& e) {
            text += e.Reason();
        } catch (const std::exception& e) {
            text += e.what();
        } catch (...) {
            text += "unknown exception";
        }
        text += '\n';
        vexa::platform::OutputDebugStringA(text.c_str());
    } catch (...) {
        // No memory left even for the report.
    }
}

}  // namespace vexa::client
