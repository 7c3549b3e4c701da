#pragma once
// The client log: one plain text line per event, "hh:mm:ss " + text + CR LF, the time being the
// local time of writing from the current clock. The file is appended to and never rotated; when
// it cannot be opened logging is off and every write does nothing. Control characters in a
// text (the gateway's answers reach the log) are written as "\xHH", so no text can end a line
// or forge one; everything else is written byte for byte.

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace vexa::client {

class ClientLog {
public:
    ClientLog() = default;
    ~ClientLog() { Close(); }
    ClientLog(const ClientLog&) = delete;
    ClientLog& operator=(const ClientLog&) = delete;

    // Opens `path` for appending, creating it with mode 0600; the folder is never created. False
    // when it cannot be opened.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const;

    // Writes one whole line and flushes it; lines of different threads never interleave.
    void Write(std::string_view text);

    // "hh:mm:ss " for the current local time.
    static std::string TimeStamp();
    // `text` with every control character (below 0x20, and 0x7F) as "\xHH".
    static std::string Escape(std::string_view text);

private:
    mutable std::mutex m_lock;
    std::FILE* m_file = nullptr;
};

// Reports the exception being handled (call it inside a catch block) to the debug output:
// `where` and what was caught. Threads of the library use it where nothing may leave them.
void ReportCaught(const char* where) noexcept;

}  // namespace vexa::client
