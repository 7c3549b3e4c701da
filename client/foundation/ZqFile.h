#pragma once
// Synchronous file handles: ZqFile (open modes, reads and writes at the file
// position, seeks, byte-range locks) and ZqTextFile (printf-formatted lines
// ended by CR LF, optionally echoed to the console).

#include <cstdint>
#include <string>

#include <boost/system/error_code.hpp>

#include "client/foundation/ZqSharedObject.h"
#include "client/foundation/ZqStringUtil.h"

namespace ZqL {

// The mode numbers of ZqFile::Open.
enum ZqFileOpenMode : int {
    OpenReadOnly = 0,   // read, the file must exist
    OpenReadWrite = 1,  // read and write, the file must exist
    OpenAlways = 2,     // read and write, created when missing
    CreateNew = 3,      // read and write, the file must not exist
    CreateAlways = 4,   // read and write, created or emptied
};

// One file descriptor. Every open closes first, so one object reopens
// freely; files are created with mode 0600, private to the user, because
// they may hold traffic or account data. A directory is refused. Byte-range
// locks are open-file-description locks: they conflict between two handles
// even inside one process, and a lock attempt never waits.
class ZqFile : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    ZqFile() = default;
    ~ZqFile() override;

    // One of the modes above; any other number gives kZqErrorInvalidArgument
    // and changes nothing.
    boost::system::error_code Open(int mode, const char* name);
    // On failure the file stays closed and keeps the name (null counts as
    // empty). A missing file is kZqErrorFileNotFound, an existing one for
    // CreateNew kZqErrorFileExists; other failures keep the system's value.
    boost::system::error_code OpenReadOnly(const char* name);
    boost::system::error_code OpenReadWrite(const char* name);
    boost::system::error_code OpenAlways(const char* name);
    boost::system::error_code CreateNew(const char* name);
    boost::system::error_code CreateAlways(const char* name);
    // Closes and empties the name; nothing when closed.
    void Close();

    bool IsOpen() const { return m_handle >= 0; }

    // Bytes read, fewer only at the end of the file; 0 after a failure.
    unsigned Read(void* buffer, unsigned n);
    // True only when all n bytes were read.
    bool ReadExact(void* buffer, unsigned n);
    // True only when all n bytes were written.
    bool Write(const void* buffer, unsigned n);
    bool Flush();
    // The size in bytes; -1 on failure.
    std::int64_t GetSize();
    // The size without a failure test: all ones when it cannot be read.
    std::uint64_t GetLength();
    // From the beginning; false for a negative offset.
    bool Seek(std::int64_t offset);
    bool SeekFromCurrent(std::int64_t offset);
    // From the end; false for a positive offset.
    bool SeekFromEnd(std::int64_t offset);
    // Ends the file at the current position.
    bool Truncate();
    // False at once when another handle holds a conflicting lock, and for an
    // empty range.
    bool LockShared(std::uint64_t offset, std::uint64_t length);
    bool LockExclusive(std::uint64_t offset, std::uint64_t length);
    bool Unlock(std::uint64_t offset, std::uint64_t length);

    std::string GetName() const { return m_name; }

private:
    boost::system::error_code OpenWith(int flags, const char* name);
    bool SetLock(short type, std::uint64_t offset, std::uint64_t length);

    int m_handle = -1;
    std::string m_name;
};

class ZqTextFile : public ZqFile {
public:
    void SetEcho(bool echo) { m_echo = echo; }

    // Writes the formatted text and CR LF. With echo on, the text is also
    // printed to standard output: by WriteLine with a line break, by
    // WriteLineContinue without. False when the text cannot be formatted
    // (nothing is written) or the write fails.
    bool WriteLine(const char* format, ...) ZQ_PRINTF_FORMAT(2, 3);
    bool WriteLineContinue(const char* format, ...) ZQ_PRINTF_FORMAT(2, 3);

private:
    bool WriteLineV(bool lineBreak, const char* format, va_list args) ZQ_PRINTF_FORMAT(3, 0);

    bool m_echo = false;
    std::string m_line;
};

// The calling thread's last system error (errno) in the system category.
boost::system::error_code ZqLastError();

}  // namespace ZqL
