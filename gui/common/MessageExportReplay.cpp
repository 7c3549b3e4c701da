/*
 * Reads an exported message log and hands its records, in file order, to a sink. The file is
 * mapped read-only and walked by a single position: a command line, a size line, then that many
 * data bytes and a closing CR LF. The trace receives each step before the record is delivered, so
 * its last lines show where a replay stopped. A result of 0 does not tell an unreadable file from
 * one without records.
 */
#include "gui/common/MessageExportReplay.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "gui/common/Folders.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::frontend {
namespace {

constexpr std::size_t kSkippedLeadBytes = 3;

// The first CR LF pair at or after `from`, or npos.
std::size_t FindCrLf(const char* bytes, std::size_t length, std::size_t from) {
    for (std::size_t i = from; i + 1 < length; ++i)
        if (bytes[i] == '\r' && bytes[i + 1] == '\n') return i;
    return std::string::npos;
}

// The size text read as atoi reads it (blanks, a sign, digits up to the first other
// character); values beyond any file's length saturate instead of overflowing.
long long ReadSize(const std::string& text) {
    // Text without digits gives 0, which the parser treats as a record without data.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    // Once the value reaches 2^40 further digits are skipped, so it stays far below the limit of
    // long long.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < (1LL << 40)) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

}  // namespace

ReplayTrace StandardOutputTrace() {
    return [](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    };
}

// Example: after the 3 lead bytes, "Login\r\n5\r\nhello\r\n" has its name at 3, its size at 10 and
// its data at 13; the position then moves by 5 + 2 to 20, the end, and the count is 1.
int ParseMessageExport(const char* bytes, std::size_t length, ReplaySink& sink,
                       const ReplayTrace& trace) {
    auto traceLine = [&trace](const std::string& line) {
        // Calling an empty std::function would throw, so this test is what lets a caller pass no
        // trace.
        if (trace) trace(line);
    };
    std::size_t pos = kSkippedLeadBytes;
    int count = 0;
    while (pos < length) {
        char offset[32];
        std::snprintf(offset, sizeof offset, "offset:%08zu ", pos);
        traceLine(offset);
        std::size_t nameEnd = FindCrLf(bytes, length, pos);
        if (nameEnd == std::string::npos) break;
        std::string command(bytes + pos, nameEnd - pos);
        std::string padded = "cmd:" + command;
        if (command.size() < 30) padded.append(30 - command.size(), ' ');
        traceLine(padded + " ");
        pos = nameEnd + 2;
        std::size_t sizeEnd = FindCrLf(bytes, length, pos);
        if (sizeEnd == std::string::npos) break;
        std::string sizeText(bytes + pos, sizeEnd - pos);
        traceLine("dataSize:" + sizeText + "\n");
        pos = sizeEnd + 2;
        long long size = ReadSize(sizeText);
        // pos cannot exceed length here, because the CR LF just found lies inside the buffer, so
        // the unsigned subtraction does not wrap.
        if (size < 0 || static_cast<unsigned long long>(size) > length - pos) {
            traceLine("replay stopped: record size " + sizeText + " outside the file\n");
            break;
        }
        std::size_t dataSize = static_cast<std::size_t>(size);
        // The data is delivered as zero-terminated text, which an inner zero byte would cut short.
        if (std::memchr(bytes + pos, '\0', dataSize)) {
            traceLine("replay stopped: record data holds a zero byte\n");
            break;
        }
        if (dataSize > 0) {
            // The copy supplies the terminating zero that the buffer lacks. Command and data live
            // only until the end of this pass, so a sink must copy what it keeps.
            std::string data(bytes + pos, dataSize);
            sink.deliver(command.c_str(), data.c_str(), static_cast<int>(dataSize));
        }
        // Records of size 0 are counted too, although they are not delivered.
        ++count;
        // The CR LF after the data is passed over by position, never searched for.
        pos += dataSize + 2 > length - pos ? length - pos : dataSize + 2;
    }
    return count;
}

int ReplayMessageExportFile(const std::wstring& path, ReplaySink& sink, const ReplayTrace& trace) {
    int fd = ::open(::vexa::platform::WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    int count = 0;
    // mmap refuses a length of 0, and the 2^31 limit keeps every record size within the int that
    // deliver takes.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<unsigned long long>(st.st_size) < (1ULL << 31)) {
        std::size_t length = static_cast<std::size_t>(st.st_size);
        void* view = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
        if (view != MAP_FAILED) {
            count = ParseMessageExport(static_cast<const char*>(view), length, sink, trace);
            ::munmap(view, length);
        }
    }
    ::close(fd);
    return count;
}

int ReplayMessageExport(ReplaySink& sink) {
    // The file name is appended without a separator, so the folder text has to end with one.
    return ReplayMessageExportFile(GetProgramFolder() + L"Message_Export.log", sink,
                                   StandardOutputTrace());
}

}  // namespace dorvane::vexa::frontend
