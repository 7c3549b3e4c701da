/*
 * Loads the client library, resolves its exports into a table of typed pointers and wraps them in
 * methods that trace the request and the answer. Load must succeed before a wrapper is used, as
 * the wrappers call straight through the table. The wrappers, written out or generated from the
 * request catalogue, go through Call, which picks the handling by return type. Unload closes the
 * client through the same table.
 */
#include "api/binding/ClientLibraryBinding.h"

#include <dlfcn.h>

#include <charconv>
#include <cstdio>
#include <type_traits>

#include "api/diagnostics/PLoggerHelper.h"
#include "api/util/CompressedText.h"
#include "api/util/TextConvert.h"
#include "platform/Bstr.h"
#include "platform/DebugOutput.h"
#include "platform/TextCodec.h"

namespace dorvane::vexa::api {
namespace {

// The error a failed look-up reports, as the platform numbers it.
constexpr int kProcNotFound = 127;

// allFound latches: after the first missing name the later look-ups return at once, so a single
// debug message names the first gap.
template <typename F>
bool Resolve(void* module, const char* name, F& entry, bool& allFound) {
    if (!allFound) return false;
    entry = reinterpret_cast<F>(::dlsym(module, name));
    if (entry != nullptr) return true;
    char message[128] = {};
    std::snprintf(message, sizeof message, "Failed to query function [%s].  result:[%d]", name,
                  kProcNotFound);
    ::vexa::platform::OutputDebugStringA(message);
    allFound = false;
    return false;
}

// Fixed notation with six decimals: 1.5 becomes 1.500000. The largest double has 309 digits before
// the point, so with sign, point and decimals it needs 317 characters and fits the buffer.
std::string FormatNumber(double value) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::int32_t ClientLibraryBinding::Load(const std::wstring& path) {
    void* module = ::dlopen(::vexa::platform::WideToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return kBindingLoadFailed;
    bool allFound = true;
#define VEXA_BOUND(name) Resolve(module, #name, m_entries.name, allFound);
#include "api/exporttable/BoundExports.def"
    if (!allFound) return kBindingEntryMissing;  // the library stays mapped, as it is never freed
    // Optional: a library without it cannot tell a silent gateway from an empty answer.
    m_lastCallAnswered = reinterpret_cast<decltype(m_lastCallAnswered)>(
        ::dlsym(module, "VEXAClientLastCallAnswered"));
    // Set only once the required entries are all found, so that a failed first Load leaves Unload
    // with nothing to do and CClose is not called through an incomplete table.
    m_module = module;
    return 0;
}

// Without the optional export each call counts as answered.
bool ClientLibraryBinding::LastCallAnswered() const {
    return m_lastCallAnswered == nullptr || m_lastCallAnswered();
}

// Clearing m_module after CClose makes a second Unload do nothing.
void ClientLibraryBinding::Unload() {
    if (m_module == nullptr) return;
    CClose();
    m_module = nullptr;
}

const void* ClientLibraryBinding::Entry(BoundExport id) const {
    switch (id) {
#define VEXA_BOUND(name)    \
    case BoundExport::name: \
        return reinterpret_cast<const void*>(m_entries.name);
#include "api/exporttable/BoundExports.def"
    }
    return nullptr;
}

// The entry's signature supplies R, and only the matching branch is compiled, so the deduced
// result is std::string for a BSTR and otherwise follows the entry's type. The request is traced
// first, so it is logged even if the call never returns.
template <BoundExport Id, typename R, typename... P, typename... A>
auto ClientLibraryBinding::Call(R (*entry)(P...), A... args) {
    if (m_logger != nullptr) m_logger->traceRequest(Id, {TraceValue(args)...});
    // The answer is this side's to free, so it is copied to UTF-8 before SysFreeString; the trace
    // and the caller use the copy.
    if constexpr (std::is_same_v<R, ::vexa::platform::BSTR>) {
        ::vexa::platform::BSTR answer = entry(args...);
        std::string text;
        // A null answer gives an empty string and, unlike an empty BSTR, leaves no response trace.
        if (answer == nullptr) return text;
        BstrToUtf8(answer, text);
        ::vexa::platform::SysFreeString(answer);
        if (m_logger != nullptr) m_logger->traceResponse(Id, text);
        return text;
    } else if constexpr (std::is_same_v<R, bool>) {
        const bool result = entry(args...);
        if (m_logger != nullptr) {
            if constexpr (Id == BoundExport::ReConnectToServer) {
                m_logger->traceResponse(Id, result ? "connected" : "failed");
            } else {
                m_logger->traceResponse(Id, result ? "true" : "false");
            }
        }
        return result;
    } else if constexpr (std::is_same_v<R, int>) {
        const std::int32_t result = entry(args...);
        if (m_logger != nullptr) m_logger->traceResponse(Id, std::to_string(result));
        return result;
    } else if constexpr (std::is_same_v<R, double>) {
        const double result = entry(args...);
        if (m_logger != nullptr) m_logger->traceResponse(Id, FormatNumber(result));
        return result;
    } else {
        // Void entries leave no response trace; any other return type stops the build here.
        static_assert(std::is_void_v<R>);
        entry(args...);
    }
}

bool ClientLibraryBinding::Init(const char* a1) {
    return Call<BoundExport::Init>(m_entries.Init, a1);
}
bool ClientLibraryBinding::InitWithEvent(const char* a1, dorvane::vexa::network::NetworkEvent* a2) {
    return Call<BoundExport::InitWithEvent>(m_entries.InitWithEvent, a1, a2);
}
void ClientLibraryBinding::CClose() {
    Call<BoundExport::CClose>(m_entries.CClose);
}
void ClientLibraryBinding::SetMainFrmHWND(void* a1) {
    Call<BoundExport::SetMainFrmHWND>(m_entries.SetMainFrmHWND, a1);
}
std::string ClientLibraryBinding::ConnectToServer(const char* a1) {
    return Call<BoundExport::ConnectToServer>(m_entries.ConnectToServer, a1);
}
bool ClientLibraryBinding::ReConnectToServer() {
    return Call<BoundExport::ReConnectToServer>(m_entries.ReConnectToServer);
}
bool ClientLibraryBinding::CheckNetwork() {
    return Call<BoundExport::CheckNetwork>(m_entries.CheckNetwork);
}
std::string ClientLibraryBinding::GetConnectAddress() {
    return Call<BoundExport::GetConnectAddress>(m_entries.GetConnectAddress);
}

// The compact option list is always asked for whole (an empty argument) and arrives compressed.
std::string ClientLibraryBinding::FFGetOptionContractCompact(const char*) {
    // Call traces the answer as it arrived, still compressed; the decoding comes after.
    const std::string answer =
        Call<BoundExport::FFGetOptionContractCompact>(m_entries.FFGetOptionContractCompact, "");
    std::string decoded;
    DecodeCompressedText(answer, decoded);
    return decoded;
}

#define VEXA_BINDING_DEFINE_Bound(name, result, args)                                 \
    VEXA_WRAPPER_TYPE_##result ClientLibraryBinding::name(VEXA_EXPORT_PARAMS(args)) { \
        return Call<BoundExport::name>(m_entries.name VEXA_CALL_ARGS_TAIL(args));     \
    }
#define VEXA_BINDING_DEFINE_Unbound(name, result, args)
#define VEXA_BINDING_DEFINE_Special(name, result, args)
// Wrappers written out above are marked Special; every other row picks its bound column.
#define VEXA_BINDING_SPECIAL_FFGetOptionContractCompact ~, Special
#define VEXA_BINDING_SECOND(a, b, ...) b
// This extra step lets a comma from an expanded marker separate arguments before the second one is
// picked.
#define VEXA_BINDING_PICK(...) VEXA_BINDING_SECOND(__VA_ARGS__)
// For FFGetOptionContractCompact the pasted marker expands, the list becomes ~, Special, bound, ~
// and the second item is Special, which defines nothing. For an unmarked name the paste stays one
// token, so the second item is the row's bound column.
#define VEXA_EXPORT(name, builder, args, answer, result, link, bound)                           \
    VEXA_PP_CAT(VEXA_BINDING_DEFINE_, VEXA_BINDING_PICK(VEXA_BINDING_SPECIAL_##name, bound, ~)) \
    (name, result, args)
#include "client/protocol/RequestCatalogue.def"

}  // namespace dorvane::vexa::api
