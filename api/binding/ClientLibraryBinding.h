#pragma once
#include <cstdint>
#include <string>

#include "api/exporttable/BoundExports.h"
#include "client/exports/ClientExports.h"

// The API library's only way into the client library: libVEXAClient.so loaded at run time, 108
// of its exports looked up by name, and one wrapper per export that traces the call, calls it
// and turns the answer into UTF-8 text, a number or a flag. Wrappers run only after a Load that
// returned 0.
namespace dorvane::vexa::api {

class PLoggerHelper;

inline constexpr std::int32_t kBindingEntryMissing = static_cast<std::int32_t>(0x89000010);
inline constexpr std::int32_t kBindingLoadFailed = static_cast<std::int32_t>(0x89000015);

// The wrapper's result type for each result form of the catalogue.
#define VEXA_WRAPPER_TYPE_Text std::string
#define VEXA_WRAPPER_TYPE_Utf8Text std::string
#define VEXA_WRAPPER_TYPE_TextOrNull std::string
#define VEXA_WRAPPER_TYPE_FixedText std::string
#define VEXA_WRAPPER_TYPE_Integer std::int32_t
#define VEXA_WRAPPER_TYPE_Number double
#define VEXA_WRAPPER_TYPE_Flag bool
#define VEXA_WRAPPER_TYPE_FlagOrOne bool
#define VEXA_WRAPPER_TYPE_Boolean bool
#define VEXA_WRAPPER_TYPE_NoResult void

class ClientLibraryBinding {
public:
    // `logger` (not owned, may be null) receives the trace lines.
    explicit ClientLibraryBinding(PLoggerHelper* logger) : m_logger(logger) {}
    ~ClientLibraryBinding() { Unload(); }
    ClientLibraryBinding(const ClientLibraryBinding&) = delete;
    ClientLibraryBinding& operator=(const ClientLibraryBinding&) = delete;

    // 0, kBindingLoadFailed, or kBindingEntryMissing after a debug line naming the first
    // missing export (the later ones are not looked up).
    std::int32_t Load(const std::wstring& path);
    // Closes the client's session; the library stays mapped.
    void Unload();
    bool Loaded() const { return m_module != nullptr; }
    // The address found for an export; null before it was looked up or when it is missing.
    const void* Entry(BoundExport id) const;
    // Whether the calling thread's last wrapper call that waits got an answer from the gateway
    // (its empty text is then an empty list); false after a time-out or a lost link. True with
    // a client library that cannot tell.
    bool LastCallAnswered() const;

    // The wrappers, named and typed like the exports.
    bool Init(const char* a1);
    bool InitWithEvent(const char* a1, dorvane::vexa::network::NetworkEvent* a2);
    void CClose();
    void SetMainFrmHWND(void* a1);
    std::string ConnectToServer(const char* a1);
    bool ReConnectToServer();
    bool CheckNetwork();
    std::string GetConnectAddress();
#define VEXA_BINDING_DECLARE_Bound(name, result, args) \
    VEXA_WRAPPER_TYPE_##result name(VEXA_EXPORT_PARAMS(args));
#define VEXA_BINDING_DECLARE_Unbound(name, result, args)
#define VEXA_EXPORT(name, builder, args, answer, result, link, bound) \
    VEXA_BINDING_DECLARE_##bound(name, result, args)
#include "client/protocol/RequestCatalogue.def"
#undef VEXA_BINDING_DECLARE_Bound
#undef VEXA_BINDING_DECLARE_Unbound

private:
    template <BoundExport Id, typename R, typename... P, typename... A>
    auto Call(R (*entry)(P...), A... args);

    struct Entries {
#define VEXA_BINDING_ENTRY_Bound(name) decltype(&::name) name = nullptr;
#define VEXA_BINDING_ENTRY_Unbound(name)
#define VEXA_EXPORT(name, builder, args, answer, result, link, bound) \
    VEXA_BINDING_ENTRY_##bound(name)
#define VEXA_SESSION_EXPORT(name, args, result, link, bound) VEXA_BINDING_ENTRY_##bound(name)
#include "client/protocol/RequestCatalogue.def"
#undef VEXA_BINDING_ENTRY_Bound
#undef VEXA_BINDING_ENTRY_Unbound
    };

    PLoggerHelper* const m_logger;
    void* m_module = nullptr;
    bool (*m_lastCallAnswered)() = nullptr;
    Entries m_entries;
};

}  // namespace dorvane::vexa::api
