#include "client/foundation/ZqSharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/Clock.h"

namespace ZqL {
namespace {

constexpr std::size_t kMaxNameLength = 200;
constexpr int kOpenAttempts = 8;

// Every holder keeps a read lock on byte 0 of the object; whoever gets the
// write lock is alone with it. Open-file-description locks convert
// atomically, so no second opener slips in between.
bool LockHolder(int fd, short type, bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    int r;
    do {
        r = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

bool ValidName(const char* name) {
    if (name == nullptr) return false;
    const std::size_t n = std::strlen(name);
    if (n == 0 || n > kMaxNameLength) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '/' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

std::uint32_t Now32() {
    const auto now = vexa::platform::CurrentClock().Now();
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return static_cast<std::uint32_t>(seconds);
}

void PutU32(char* at, std::uint32_t value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    std::memcpy(at, bytes, 4);
}

// The process's board; the once-counter lets exactly one call set it up.
std::mutex g_boardLock;
ZqSharedPtrT<ZqSharedMemory> g_board;
std::atomic<int> g_boardOnce{1};

ZqSharedPtrT<ZqSharedMemory> ProcessBoard() {
    std::lock_guard<std::mutex> guard(g_boardLock);
    return g_board;
}

}  // namespace

ZqSharedMemory::~ZqSharedMemory() {
    Close();
}

ZqSharedPtrT<ZqSharedMemory> ZqSharedMemory::Create(std::uint32_t size, const char* name) {
    ZqSharedPtrT<ZqSharedMemory> memory(new ZqSharedMemory());
    if (!memory->Open(name, size)) return {};
    return memory;
}

bool ZqSharedMemory::Open(const char* name, std::uint32_t wanted) {
    if (mapping >= 0 || wanted == 0 || !ValidName(name)) return false;
    char full[sizeof(objectName)];
    std::snprintf(full, sizeof full, "/Global\\%s", name);

    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        const int fd = ::shm_open(full, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        bool first = LockHolder(fd, F_WRLCK, false);
        if (!first && !LockHolder(fd, F_RDLCK, true)) {
            ::close(fd);
            return false;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            ::close(fd);
            return false;
        }
        if (info.st_nlink == 0) {
            // The last holder removed this object between our open and our
            // lock; open the name again.
            ::close(fd);
            continue;
        }
        if (first) {
            // Alone with the object: whatever a holder that has gone left
            // behind is dropped, so a new mapping starts zeroed.
            if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, wanted) != 0 ||
                !LockHolder(fd, F_RDLCK, true)) {
                ::close(fd);
                return false;
            }
        } else if (static_cast<std::uint64_t>(info.st_size) < wanted) {
            ::close(fd);  // the existing mapping is smaller than the view asked for
            return false;
        }
        void* view = ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (view == MAP_FAILED) {
            ::close(fd);
            return false;
        }
        data = static_cast<char*>(view);
        size = wanted;
        mapping = fd;
        created = first;
        std::memcpy(objectName, full, sizeof objectName);
        return true;
    }
    return false;
}

void ZqSharedMemory::Close() {
    if (data != nullptr) {
        ::munmap(data, size);
        data = nullptr;
        size = 0;
    }
    if (mapping >= 0) {
        // The last holder takes the name away, as the mapping of a system
        // without persistent shared memory would vanish with its last handle.
        if (LockHolder(mapping, F_WRLCK, false)) ::shm_unlink(objectName);
        ::close(mapping);
        mapping = -1;
    }
    created = false;
}

ZqSharedPtrT<ZqSharedMemory> ZqOpenStatusBoard(const char* name) {
    ZqSharedPtrT<ZqSharedMemory> memory = ZqSharedMemory::Create(kZqStatusBoardSize, name);
    if (!memory) return memory;
    if (g_boardOnce.fetch_sub(1) - 1 != 0) return {};
    // A new board starts zeroed; on a board another holder has open, only the header is
    // written, so that holder's records stay.
    char* base = memory->GetData();
    if (memory->WasCreated()) std::memset(base, 0, kZqStatusBoardSize);
    std::memset(base, 0, kZqStatusBoardHeaderSize);
    PutU32(base + 0, kZqStatusBoardSize);
    PutU32(base + 4, 1);
    PutU32(base + 8, kZqStatusRecordSize);
    PutU32(base + 12, kZqStatusBoardHeaderSize);
    std::strncpy(base + 16, name, 4);
    std::lock_guard<std::mutex> guard(g_boardLock);
    g_board = memory;
    return memory;
}

ZqSharedPtrT<ZqSharedMemory> ZqAttachStatusBoard(const char* name) {
    return ZqSharedMemory::Create(kZqStatusBoardSize, name);
}

ZqStatusSlot::ZqStatusSlot(int index, const char* text) {
    if (index < 0 || index >= kZqStatusRecordCount) return;
    ZqSharedPtrT<ZqSharedMemory> current = ProcessBoard();
    if (!current) return;
    char* at = current->GetData() + kZqStatusBoardHeaderSize + kZqStatusRecordSize * index;
    std::memset(at, 0, 64);
    if (text != nullptr) std::strncpy(at, text, 63);
    PutU32(at + 64, Now32());
    PutU32(at + 68, 1);
    board = current;
    record = at;
}

ZqStatusSlot::~ZqStatusSlot() {
    if (record == nullptr) return;
    PutU32(record + 68, 0);
    PutU32(record + 64, Now32());
    board.reset();
}

}  // namespace ZqL
