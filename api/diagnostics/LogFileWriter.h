#pragma once
#include <atomic>
#include <mutex>
#include <string>

// The API library's log file: one line per call, stamped with the local time to the
// millisecond, in "<local application data>/Dorvane Securities/VEXA/logs/VEXAAPP_<local
// yyyymmddhhmmss>_<pid>.log" (0600). The file is opened by the first line, begins with two
// separator lines and is never overwritten: a second file within the same second gets a
// counter. Any thread may write; lines never interleave.
namespace dorvane::vexa::api {

class LogFileWriter {
public:
    LogFileWriter() = default;
    ~LogFileWriter();
    LogFileWriter(const LogFileWriter&) = delete;
    LogFileWriter& operator=(const LogFileWriter&) = delete;

    // Deletes log files older than kKeepDays whatever `on` says, then switches writing on when
    // `on` is true (there is no way back).
    void Enable(bool on);
    bool Enabled() const { return m_enabled.load(std::memory_order_relaxed); }

    // Appends one stamped line (CR LF); nothing while disabled or for an empty text.
    void WriteLine(const char* text);
    void WriteLine(const std::string& text);

    void Close();
    // The open file's path; empty when none is open.
    std::string FilePath() const;

    // Files whose age in whole days exceeds this are deleted.
    static constexpr int kKeepDays = 30;
    // Deletes the log files (and only those: regular files named like a log, no link followed)
    // older than `days` whole days, by their creation time where the file system records it,
    // else their modification time. Returns the number deleted.
    static int DeleteOldFiles(int days);

private:
    bool Open();

    std::atomic<bool> m_enabled{false};
    mutable std::mutex m_lock;
    int m_file = -1;
    std::string m_path;
};

}  // namespace dorvane::vexa::api
