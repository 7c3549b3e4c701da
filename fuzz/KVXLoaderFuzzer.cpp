// The protocol description loader on arbitrary files. Whatever loads must
// make messages that frame and decode again.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXMessageArchive.h"
#include "client/protocol/KVXProtocolLoader.h"

namespace {

using namespace ZqL::KVX;

// The loader reads a path; an anonymous memory file gives one without touching the disk.
class MemoryFile {
public:
    // The descriptor stays open for the object's lifetime because path() names it, so the object
    // must outlive every load from that path.
    MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(memfd_create("mdl", 0)) {
        if (fd_ < 0) std::abort();
        // write may accept fewer bytes than asked, so the loop goes on from what is done. An empty
        // input skips it and leaves an empty file.
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = write(fd_, data + done, size - done);
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        // Opening this path makes a new file description that starts at offset 0, so the position
        // left by the writes does not matter.
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { close(fd_); }
    const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

// Probes the ids by brute force, 22 kinds times 48 indexes or 1056 lookups, because the types an
// arbitrary file defines are not known here.
void CheckMessages(KVXFieldTypeManager* manager, KVXBinaryMessageArchive* archive) {
    for (std::uint32_t kind = 2; kind < 24; ++kind) {
        for (std::uint32_t index = 0; index < 48; ++index) {
            KVXFieldType* type = manager->FindType(KVXFieldTypeID(kind, 0, index), true);
            if (type == nullptr || type->GetTypeIndex() != kKVXMessage) continue;
            auto* messageType = static_cast<KVXMessageType*>(type);
            ZqL::ZqSharedPtrT<KVXMessage> message = messageType->CreateMessage();
            std::vector<char> frame;
            const bool written = message->SerializeTo(frame);
            // Serializing must succeed exactly when the type has a struct head and body; success
            // without them is as much a failure as the reverse.
            if (written != messageType->HasStructHeadBody()) std::abort();
            if (!written) continue;
            KVXDataBlock input{frame.data(), static_cast<std::uint32_t>(frame.size()), 0};
            ZqL::ZqSharedPtrT<KVXMessage> back;
            if (archive->ExtractMessage(back, manager, &input, nullptr) != 0) std::abort();
            if (input.used != frame.size()) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One archive serves all inputs. The reference taken here is never released, so a temporary
    // shared pointer to it cannot destroy it.
    static KVXBinaryMessageArchive* archive = [] {
        auto* a = new KVXBinaryMessageArchive();
        a->AddRef();
        return a;
    }();
    MemoryFile file(data, size);
    // A fresh manager for each input keeps the types of one file from affecting the next.
    ZqL::ZqSharedPtrT<KVXFieldTypeManager> manager(new KVXFieldTypeManager());
    KVXProtocolLoader loader(manager.Get());
    const bool loaded = loader.Load(file.path());
    // Success and an empty error text must go together: a failure without a text aborts, and so
    // does a success with one.
    if (loaded != loader.GetLastError().empty()) std::abort();
    // Loading again into the same manager must not break it.
    KVXProtocolLoader again(manager.Get());
    again.Load(file.path());
    // Runs even when loading failed, so whatever types a rejected file left in the manager are
    // checked too.
    CheckMessages(manager.Get(), archive);
    return 0;
}
