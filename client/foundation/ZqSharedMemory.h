#pragma once
// Named shared memory and the status board built on it.
//
// A mapping is a POSIX shared-memory object named "/Global\<name>", mode
// 0600. It lives as long as some handle holds it: the first holder gets
// zeroed bytes, later holders (in this or another process) see the same
// bytes, and the last one to close removes the name.

#include <cstdint>

#include "client/foundation/ZqBuffer.h"
#include "client/foundation/ZqSharedObject.h"

namespace ZqL {

class ZqSharedMemory : public ZqBufferBase {
public:
    ZqSharedMemory() = default;
    ~ZqSharedMemory() override;

    // A mapped object, or an empty pointer when the name is refused or the
    // mapping can be neither opened nor created.
    static ZqSharedPtrT<ZqSharedMemory> Create(std::uint32_t size, const char* name);

    // Opens the mapping of that name, creating it when no one holds it, and
    // maps `size` bytes. A name must be 1 to 200 bytes without '/' or
    // control characters. False when already mapped.
    bool Open(const char* name, std::uint32_t size);
    // Unmaps and closes; the last holder removes the name.
    void Close();

    char* GetData() override { return data; }
    std::uint32_t GetSize() override { return size; }
    // True when this object's Open made the mapping (its bytes started zeroed).
    bool WasCreated() const { return created; }

private:
    char* data = nullptr;
    std::uint32_t size = 0;
    int mapping = -1;
    bool created = false;
    char objectName[256] = {};
};

// The status board: 1192 bytes, a 40-byte header and 16 records of 72 bytes.
inline constexpr std::uint32_t kZqStatusBoardSize = 1192;
inline constexpr std::uint32_t kZqStatusBoardHeaderSize = 40;
inline constexpr std::uint32_t kZqStatusRecordSize = 72;
inline constexpr int kZqStatusRecordCount = 16;

// Opens this process's board (once per process; later calls return an empty
// pointer). The header is written when the board is new; a board that
// another process holds keeps its records.
ZqSharedPtrT<ZqSharedMemory> ZqOpenStatusBoard(const char* name);
// Maps a board without checking or changing it.
ZqSharedPtrT<ZqSharedMemory> ZqAttachStatusBoard(const char* name);

// Holds one record of the process's board while it lives: the text (at most
// 63 bytes), the time and the active flag. Without a board, or with an index
// outside 0 to 15, it holds nothing.
class ZqStatusSlot {
public:
    ZqStatusSlot(int index, const char* text);
    ~ZqStatusSlot();
    ZqStatusSlot(const ZqStatusSlot&) = delete;
    ZqStatusSlot& operator=(const ZqStatusSlot&) = delete;

    bool IsHeld() const { return record != nullptr; }

private:
    ZqSharedPtrT<ZqSharedMemory> board;
    char* record = nullptr;
};

}  // namespace ZqL
