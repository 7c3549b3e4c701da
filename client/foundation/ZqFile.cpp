/*
 * Wraps one POSIX descriptor for synchronous file access, with a text writer on top. The five open
 * modes differ only in the flags they hand to OpenWith, which closes the old descriptor, opens the
 * new one and stores it only after the directory check. Every other operation works on that stored
 * descriptor, where a negative value means closed, and reads, writes, seeks and truncation share
 * its kernel file position. The lock calls meet in SetLock, and formatted lines end in
 * ZqFile::Write. Opens return an error code, while the other calls return plain results and leave
 * system failures in errno.
 */
#include "client/foundation/ZqFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "client/foundation/ZqIOError.h"

namespace ZqL {
namespace {

// New files are private to the user.
constexpr mode_t kCreatePermissions = 0600;

// Gives callers fixed numbers to compare against: on Linux EEXIST is 17 but comes out as 80, while
// an error such as EACCES passes through unchanged.
boost::system::error_code ErrorOfErrno(int error) {
    switch (error) {
        case ENOENT:
            return ZqMakeError(kZqErrorFileNotFound);
        case EEXIST:
            return ZqMakeError(kZqErrorFileExists);
        default:
            return ZqMakeError(error);
    }
}

bool FitsOffset(std::uint64_t value) {
    return value <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
}

}  // namespace

ZqFile::~ZqFile() {
    Close();
}

boost::system::error_code ZqFile::Open(int mode, const char* name) {
    switch (mode) {
        case ZqFileOpenMode::OpenReadOnly:
            return OpenReadOnly(name);
        case ZqFileOpenMode::OpenReadWrite:
            return OpenReadWrite(name);
        case ZqFileOpenMode::OpenAlways:
            return OpenAlways(name);
        case ZqFileOpenMode::CreateNew:
            return CreateNew(name);
        case ZqFileOpenMode::CreateAlways:
            return CreateAlways(name);
        default:
            return ZqMakeError(kZqErrorInvalidArgument);
    }
}

boost::system::error_code ZqFile::OpenReadOnly(const char* name) {
    return OpenWith(O_RDONLY, name);
}

boost::system::error_code ZqFile::OpenReadWrite(const char* name) {
    return OpenWith(O_RDWR, name);
}

boost::system::error_code ZqFile::OpenAlways(const char* name) {
    return OpenWith(O_RDWR | O_CREAT, name);
}

boost::system::error_code ZqFile::CreateNew(const char* name) {
    return OpenWith(O_RDWR | O_CREAT | O_EXCL, name);
}

boost::system::error_code ZqFile::CreateAlways(const char* name) {
    return OpenWith(O_RDWR | O_CREAT | O_TRUNC, name);
}

boost::system::error_code ZqFile::OpenWith(int flags, const char* name) {
    // Must come before the name is stored, because closing an open file clears m_name.
    Close();
    m_name = name ? name : "";
    int fd;
    do {
        fd = ::open(m_name.c_str(), flags | O_CLOEXEC, kCreatePermissions);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return ErrorOfErrno(errno);
    struct stat info {};
    // A read-only open of a directory succeeds on POSIX, so the type is checked here. The zeroed
    // info makes S_ISDIR false when fstat itself fails, and errno is then the error reported. It
    // is saved before close, which may overwrite it.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return ErrorOfErrno(error);
    }
    m_handle = fd;
    return {};
}

void ZqFile::Close() {
    if (m_handle < 0) return;
    ::close(m_handle);
    // Marks the object closed, so a later Close, such as the destructor's, cannot close a
    // descriptor number the system has since reused.
    m_handle = -1;
    m_name.clear();
}

unsigned ZqFile::Read(void* buffer, unsigned n) {
    if (m_handle < 0 || (buffer == nullptr && n != 0)) {
        errno = EBADF;
        return 0;
    }
    auto* p = static_cast<char*>(buffer);
    unsigned done = 0;
    // One read call may deliver less than asked, so the loop continues: for n = 100 and a first
    // result of 60, the next call asks for 40 at p + 60. An error returns 0 even then, although
    // the position has already moved.
    while (done < n) {
        const ssize_t r = ::read(m_handle, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (r == 0) {
            errno = 0;  // end of file is not a failure
            break;
        }
        done += static_cast<unsigned>(r);
    }
    return done;
}

bool ZqFile::ReadExact(void* buffer, unsigned n) {
    // Zero bytes always match the count, so the handle test makes an empty read fail on a closed
    // file.
    return Read(buffer, n) == n && (n != 0 || m_handle >= 0);
}

bool ZqFile::Write(const void* buffer, unsigned n) {
    if (m_handle < 0 || (buffer == nullptr && n != 0)) {
        errno = EBADF;
        return false;
    }
    const auto* p = static_cast<const char*>(buffer);
    unsigned done = 0;
    while (done < n) {
        const ssize_t r = ::write(m_handle, p + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<unsigned>(r);
    }
    return true;
}

bool ZqFile::Flush() {
    return m_handle >= 0 && ::fsync(m_handle) == 0;
}

std::int64_t ZqFile::GetSize() {
    struct stat info {};
    if (m_handle < 0 || ::fstat(m_handle, &info) != 0) return -1;
    return info.st_size;
}

std::uint64_t ZqFile::GetLength() {
    const std::int64_t size = GetSize();
    return size < 0 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(size);
}

bool ZqFile::Seek(std::int64_t offset) {
    if (offset < 0 || m_handle < 0) return false;
    return ::lseek(m_handle, offset, SEEK_SET) >= 0;
}

bool ZqFile::SeekFromCurrent(std::int64_t offset) {
    return m_handle >= 0 && ::lseek(m_handle, offset, SEEK_CUR) >= 0;
}

bool ZqFile::SeekFromEnd(std::int64_t offset) {
    if (offset > 0 || m_handle < 0) return false;
    return ::lseek(m_handle, offset, SEEK_END) >= 0;
}

bool ZqFile::Truncate() {
    if (m_handle < 0) return false;
    // Moving by 0 only reports the position. After Seek(100), a 250-byte file is cut to 100 bytes;
    // a position past the end extends the file with zeros instead.
    const off_t position = ::lseek(m_handle, 0, SEEK_CUR);
    return position >= 0 && ::ftruncate(m_handle, position) == 0;
}

// Offset is checked before the subtraction, which therefore cannot wrap, and no sum is formed that
// could overflow. With offset at the maximum minus 10, length 10 is accepted and 11 refused.
bool ZqFile::SetLock(short type, std::uint64_t offset, std::uint64_t length) {
    // A POSIX length of 0 would mean "to the end of the file and beyond".
    if (m_handle < 0 || length == 0 || !FitsOffset(offset) || !FitsOffset(length) ||
        length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - offset) {
        return false;
    }
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = static_cast<off_t>(length);
    lock.l_pid = 0;  // required for open-file-description locks
    int r;
    do {
        r = ::fcntl(m_handle, F_OFD_SETLK, &lock);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

bool ZqFile::LockShared(std::uint64_t offset, std::uint64_t length) {
    return SetLock(F_RDLCK, offset, length);
}

bool ZqFile::LockExclusive(std::uint64_t offset, std::uint64_t length) {
    return SetLock(F_WRLCK, offset, length);
}

bool ZqFile::Unlock(std::uint64_t offset, std::uint64_t length) {
    return SetLock(F_UNLCK, offset, length);
}

bool ZqTextFile::WriteLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool ok = WriteLineV(true, format, args);
    va_end(args);
    return ok;
}

bool ZqTextFile::WriteLineContinue(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool ok = WriteLineV(false, format, args);
    va_end(args);
    return ok;
}

bool ZqTextFile::WriteLineV(bool lineBreak, const char* format, va_list args) {
    m_line.clear();
    if (format == nullptr || !ZqAppendFormatV(m_line, format, args)) return false;
    // Echo happens before CR LF is added, so the console gets its own line ending or none. The
    // file receives CR LF in both cases.
    if (m_echo) {
        std::printf("%s%s", m_line.c_str(), lineBreak ? "\n" : "");
        std::fflush(stdout);
    }
    m_line += "\r\n";
    return Write(m_line.data(), static_cast<unsigned>(m_line.size()));
}

// Call it directly after the failing operation, since later library calls may change errno. After
// a short Read at end of file it holds no error, because Read sets errno to 0 there.
boost::system::error_code ZqLastError() {
    return ZqMakeError(errno);
}

}  // namespace ZqL
