// The foundation object, its factory and component loading.
#include "framework/Foundation.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "framework/ConsoleLogger.h"
#include "framework/FoundationExtensions.h"
#include "framework/ILogger.h"
#include "framework/ZqPlatform.h"
#include "framework/ZqValueObjects.h"

namespace qmx::tbx {

namespace {

// A component's library file is a plain name inside the folder it is loaded
// from: no separators, no "..", no control characters.
bool IsPlainFileName(const char* file) {
    // Comes first because a std::string must not be built from a null pointer.
    if (file == nullptr || *file == '\0') return false;
    const std::string name(file);
    if (name == "." || name == "..") return false;
    // Unsigned, because with a signed char the bytes from 0x80 up would be negative, fall below
    // 0x20 and refuse each UTF-8 name with non-ASCII letters. Only a whole name of ".." is refused
    // above, so "a..b" passes, while "../a" fails here on its slash.
    for (const unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// Holds only the pointer, so an installed table has to stay valid while foundation calls may still
// read it.
std::atomic<const ZqFoundationExtensions*> g_extensions{nullptr};

// Calls an installed creator, or answers kZqErrNotImplemented without one.
template <typename Fn, typename... Args>
int Extend(Fn ZqFoundationExtensions::*creator, Args... args) {
    // Loaded once per call, so the null checks and the call use the same table even if another one
    // is installed in between.
    const ZqFoundationExtensions* table = g_extensions.load(std::memory_order_acquire);
    if (table == nullptr || table->*creator == nullptr) return kZqErrNotImplemented;
    return (table->*creator)(args...);
}

}  // namespace

// Null takes the table out again, and the creators then answer kZqErrNotImplemented. The release
// store pairs with the acquire loads, so a reader of the pointer also sees what was written to the
// table before the install.
void ZqInstallFoundationExtensions(const ZqFoundationExtensions* extensions) {
    g_extensions.store(extensions, std::memory_order_release);
}

const ZqFoundationExtensions* ZqGetFoundationExtensions() {
    return g_extensions.load(std::memory_order_acquire);
}

// Value objects are built directly, system objects come from the extension table, and component
// factories come from libraries. For those, RegisterComponent fills m_registry, and LoadFactory
// reads it and remembers in m_loaded what it has loaded, both under m_lock.
class FoundationImpl : public ZqSharedObjectImplT<IFoundation> {
public:
    // No reference is taken on the source here, so it has to outlive this object; the logger is
    // held by a counted pointer.
    FoundationImpl(std::string name, ZqSharedPtrT<exl::ILogger> logger, ILoggerSource* source)
        : m_name(std::move(name)), m_loggerSource(source), m_logger(std::move(logger)) {}

    // Null text gives an empty string whatever the length says, so (nullptr, -1) succeeds while
    // ("abc", -1) is kZqErrInvalidArg. The sign is checked before the cast, which would turn -1
    // into 4294967295.
    int CreateZqString(const char* text, int length, IZqString** out) override {
        ZqSharedPtrT<IZqString> string;
        if (const int rc = CreateStringObject(&string); rc != 0) return rc;
        if (text != nullptr) {
            if (length < 0) return kZqErrInvalidArg;
            if (const int rc = string->Append(text, static_cast<std::uint32_t>(length)); rc != 0) {
                return rc;
            }
        }
        return string.CopyTo(out);
    }

    int ReadFileToBuffer(const char* path, IZqBuffer** out) override {
        // A missing file, or one too large for a 32-bit size, fails in Allocate.
        const std::int64_t fileSize = zq_file_size(path);
        const std::uint32_t size = fileSize < 0 || fileSize > UINT32_MAX
                                       ? UINT32_MAX
                                       : static_cast<std::uint32_t>(fileSize);
        ZqSharedPtrT<IZqBuffer> buffer;
        if (const int rc = CreateZqBuffer(&buffer); rc != 0) return rc;
        // The buffer is allocated before the file is opened, so a failed allocation leaves no file
        // handle to close.
        if (const int rc = buffer->Allocate(nullptr, size, false); rc != 0) return rc;
        zq_file file = kZqNoFile;
        if (zq_file_open(path, false, true, false, &file) != 0) return kZqErrInvalidArg;
        auto* data = static_cast<unsigned char*>(buffer->GetData());
        std::uint32_t total = 0;
        // A read may bring fewer bytes than asked for: with size 10, a first read of 6 makes the
        // next one ask for 4 at offset 6. A count of 0 has to end the loop, or it would never
        // finish once no more data comes.
        while (total < size) {
            const std::uint32_t n = zq_file_read(file, data + total, size - total);
            if (n == 0) break;
            total += n;
        }
        zq_file_close(file);
        return buffer.CopyTo(out);
    }

    int CreateZqBuffer(IZqBuffer** out) override { return CreateBufferObject(out); }
    int CreateZqArray(IZqArray** out) override { return CreateArrayObject(out); }
    int CreateZqList(IZqList** out) override { return CreateListObject(out); }
    int CreateZqVariant(IZqVariant** out) override { return CreateVariantObject(out); }
    int CreateZqDictionary(int mode, IZqDictionary** out) override {
        return CreateDictionaryObject(mode, out);
    }
    int CreateZqStringKeyValueCollection(IZqStringKeyValueCollection** out) override {
        return CreateStringKeyValueCollectionObject(out);
    }
    int CreateZqStringForwardList(IZqForwardList<IZqString>** out) override {
        return CreateStringForwardListObject(out);
    }
    int CreateZqCollectionForwardList(IZqForwardList<IZqStringKeyValueCollection>** out) override {
        return CreateCollectionForwardListObject(out);
    }

    // Operating-system objects, threads and the loader come from the host
    // facilities when the binary links them.
    int CreateZqMutex(IZqMutex** out, bool flag) override {
        // The creator takes the flag first and the out pointer last, the reverse of this method's
        // order.
        return Extend(&ZqFoundationExtensions::createMutex, flag, out);
    }
    int CreateZqFile(IZqFile** out) override {
        return Extend(&ZqFoundationExtensions::createFile, out);
    }
    int CreateZqEvent(bool manualReset, bool initiallySet, IZqEvent** out) override {
        return Extend(&ZqFoundationExtensions::createEvent, manualReset, initiallySet, out);
    }
    int CreateZqCondVar(IZqCondVarPredicate* predicate, IZqCondVar** out) override {
        return Extend(&ZqFoundationExtensions::createCondVar, predicate, out);
    }
    int CreateZqTimer(IZqTimer** out) override {
        return Extend(&ZqFoundationExtensions::createTimer, out);
    }
    int CreateZqRWLock(IZqRWLock** out) override {
        return Extend(&ZqFoundationExtensions::createRWLock, out);
    }
    int CreateZqSemaphore(int count, IZqSemaphore** out) override {
        return Extend(&ZqFoundationExtensions::createSemaphore, count, out);
    }
    int CreateZqThreadPool(IZqThreadPool** out) override {
        return Extend(&ZqFoundationExtensions::createThreadPool, out);
    }
    int CreateZqIncInteger(IZqIncInteger** out) override {
        return Extend(&ZqFoundationExtensions::createIncInteger, out);
    }
    int CreateZqBroadCast(IZqBroadCast** out) override {
        return Extend(&ZqFoundationExtensions::createBroadCast, out);
    }
    int CreateZqSychronizedObject(IZqSychronizedObject** out) override {
        return Extend(&ZqFoundationExtensions::createSychronizedObject, out);
    }
    int CreateLoader(ILoader** out) override {
        // Unlike the other creators used in this class, this one also receives the foundation
        // itself.
        return Extend(&ZqFoundationExtensions::createLoader, static_cast<IFoundation*>(this), out);
    }
    int CreateZqThread(IZqThread** out) override {
        return Extend(&ZqFoundationExtensions::createThread, out);
    }

    // Makes a logger through the source on each call, or a new ConsoleLogger without one, in which
    // case the name is not used. The foundation's own m_logger is not handed out.
    int CreateLogger(const char* name, exl::ILogger** out) override {
        if (m_loggerSource != nullptr) return m_loggerSource->CreateLogger(name, out);
        return ZqCreateObject<ConsoleLogger>(out);
    }

    int Reserved1(void*) override { return kZqErrNotImplemented; }
    int Reserved2(void*) override { return kZqErrNotImplemented; }

    // Bypasses the registry and the cache and takes no lock: each call loads the library and runs
    // its entry. The module handle is written only on success, and the caller can give it back
    // through FreeComponentLibrary.
    int LoadLibraryDirect(const char* folder, const char* file, IObjectFactory** out,
                          void** module) override {
        ZqQueryLibFn entry = nullptr;
        zq_module loaded = nullptr;
        if (const int rc = LoadComponentLibrary(folder, file, &entry, &loaded); rc != 0) return rc;
        if (const int rc = entry(this, out); rc != 0) {
            FreeComponentLibrary(loaded);
            return rc;
        }
        if (module != nullptr) *module = loaded;
        return 0;
    }

    // Resolves name and id to a registered file, then either calls the entry remembered for it or
    // loads the library and remembers its entry. What is cached is the entry function and not a
    // factory, so each call asks the entry for one.
    int LoadFactory(const char* name, int id, IObjectFactory** out) override {
        if (name == nullptr) return kZqErrComponentNotRegistered;
        // Held across the entry call: an entry may call back into the foundation
        // on this thread, and two threads never load one component twice.
        std::lock_guard lock(m_lock);
        const auto component = m_registry.find(name);
        if (component == m_registry.end()) return kZqErrComponentNotRegistered;
        const IdMap& ids = *component->second;
        auto file = ids.find(id);
        // An id 0 that was itself registered is found by the lookup above and wins over the
        // highest id. Another unknown id is an error: with 1 and 3 registered, 0 gives 3 but 2
        // fails.
        if (file == ids.end()) {
            if (id != 0) return kZqErrComponentIdNotRegistered;
            // Id 0 stands for the component's highest registered id.
            int highest = 0;
            for (const auto& entry : ids) highest = std::max(highest, entry.first);
            file = ids.find(highest);
            // The search for the highest id starts from 0, so a component with only negative ids
            // ends here.
            if (file == ids.end()) return kZqErrComponentIdNotRegistered;
        }
        // The cache is keyed by the resolved id, so requests for 0 and 3 share one library when 3
        // is the highest. Once 4 is registered, 0 resolves to 4 instead.
        const int resolved = file->first;

        const auto cachedName = m_loaded.find(name);
        if (cachedName != m_loaded.end()) {
            const auto cached = cachedName->second->find(resolved);
            if (cached != cachedName->second->end()) return cached->second.first(this, out);
        }

        ZqQueryLibFn entry = nullptr;
        zq_module module = nullptr;
        if (const int rc = LoadComponentLibrary(nullptr, file->second.c_str(), &entry, &module);
            rc != 0) {
            return rc;
        }
        // The library is recorded only after its entry has succeeded, so a failed one is unloaded
        // and the next request starts afresh.
        if (const int rc = entry(this, out); rc != 0) {
            FreeComponentLibrary(module);
            return rc;
        }
        // The class does not free a recorded module, so the cached entry pointer stays callable.
        std::shared_ptr<LoadedMap>& loaded = m_loaded[name];
        if (!loaded) loaded = std::make_shared<LoadedMap>();
        (*loaded)[resolved] = {entry, module};
        return 0;
    }

    int FreeComponentLibrary(void* module) override {
        zq_free_library(module);
        return 0;
    }

    // The first file registered for an id stays. After "a.so", registering "A.SO" returns 0 and
    // changes nothing, while "b.so" is a conflict. The file name is not checked here: one that is
    // not a plain name registers and then fails in LoadFactory.
    int RegisterComponent(const char* name, int id, const char* file, void*) override {
        if (name == nullptr || file == nullptr) return kZqErrInvalidArg;
        std::lock_guard lock(m_lock);
        std::shared_ptr<IdMap>& ids = m_registry[name];
        if (!ids) ids = std::make_shared<IdMap>();
        const auto existing = ids->find(id);
        if (existing == ids->end()) {
            ids->emplace(id, file);
            return 0;
        }
        return zq_stricmp(existing->second.c_str(), file) == 0 ? 0 : kZqErrComponentConflict;
    }

private:
    using IdMap = std::map<int, std::string>;
    using LoadedMap = std::map<int, std::pair<ZqQueryLibFn, zq_module>>;

    // Joins the folder and the file, loads the library and looks up its query entry. A null folder
    // means the one zq_get_module_folder reports. The outputs are written only on success.
    int LoadComponentLibrary(const char* folder, const char* file, ZqQueryLibFn* entry,
                             zq_module* module) {
        // Checked before the join, because a name with separators could lead out of the folder.
        if (!IsPlainFileName(file)) return kZqErrLoadLibrary;
        std::vector<char> folderText(kZqMaxPath);
        if (folder != nullptr) {
            if (!zq_strcpy_s(folderText.data(), folderText.size(), folder)) {
                return kZqErrLoadLibrary;
            }
        } else if (zq_get_module_folder(folderText.data(), folderText.size()) >=
                   folderText.size()) {
            return kZqErrLoadLibrary;
        }
        std::vector<char> path(kZqMaxPath);
        // A result equal to the size already counts as too long, as the terminator would have no
        // room.
        if (zq_path_join(folderText.data(), file, path.data(), path.size()) >= path.size()) {
            return kZqErrLoadLibrary;  // never load a cut path
        }
        zq_set_last_error();
        zq_module loaded = zq_load_library(path.data());
        if (loaded == nullptr) return kZqErrLoadLibrary;
        auto* found =
            reinterpret_cast<ZqQueryLibFn>(zq_get_proc_address(loaded, QMX_QUERY_ENTRY_NAME));
        // A library without the entry is unloaded again, and its own error code tells it apart
        // from one that did not load.
        if (found == nullptr) {
            FreeComponentLibrary(loaded);
            return kZqErrNoQueryEntry;
        }
        *entry = found;
        if (module != nullptr) *module = loaded;
        return 0;
    }

    const std::string m_name;
    // Recursive because LoadFactory calls entries while holding it: an entry that registers a
    // component on the same thread would deadlock on a plain mutex.
    std::recursive_mutex m_lock;
    // Component name, then id, to library file name; entries are added but not removed.
    std::map<std::string, std::shared_ptr<IdMap>> m_registry;
    // Component name, then resolved id, to the entry and module of a library whose entry has
    // succeeded once.
    std::map<std::string, std::shared_ptr<LoadedMap>> m_loaded;
    // May be null; CreateLogger then falls back to the console.
    ILoggerSource* const m_loggerSource;
    ZqSharedPtrT<exl::ILogger> m_logger;
};

class FoundationFactoryImpl : public ZqSharedObjectImplT<IFoundationFactory> {
public:
    int CreateObject(ISharedObject**) override { return kZqErrNotImplemented; }

    // The first argument is ignored. A null name is refused because the foundation builds a
    // std::string from it. When a source is given and it fails to make a logger, its error is
    // returned and no foundation is created; the console logger is used only without a source.
    int CreateFoundation(int, const char* name, ILoggerSource* loggerSource,
                         IFoundation** out) override {
        if (name == nullptr) return kZqErrInvalidArg;
        ZqSharedPtrT<exl::ILogger> logger;
        if (loggerSource != nullptr) {
            if (const int rc = loggerSource->CreateLogger(name, &logger); rc != 0) return rc;
        } else {
            ZqCreateObject<ConsoleLogger>(static_cast<exl::ILogger**>(&logger));
        }
        return ZqCreateObject<FoundationImpl>(out, name, std::move(logger), loggerSource);
    }
};

// Takes the same arguments as a component library's entry, an object and a place for the factory,
// but does not use the object.
int FoundationQueryEntry(ISharedObject*, IObjectFactory** out) {
    return ZqCreateObject<FoundationFactoryImpl>(out);
}

int ZqQueryFoundationFactory(IFoundationFactory** out) {
    IObjectFactory* factory = nullptr;
    // The cast below is unchecked; it holds because this entry creates a FoundationFactoryImpl. On
    // failure the caller's pointer is left untouched.
    if (const int rc = FoundationQueryEntry(nullptr, &factory); rc != 0) return rc;
    *out = static_cast<IFoundationFactory*>(factory);
    return 0;
}

// Needs an installed table with this creator, and answers kZqErrNotImplemented until there is one.
int ZqQueryOptionCollection(IOptionCollection** out) {
    return Extend(&ZqFoundationExtensions::queryOptionCollection, out);
}

}  // namespace qmx::tbx
