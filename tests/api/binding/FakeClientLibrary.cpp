// A stand-in for libVEXAClient.so in tests: every bound export, answering from a script.
#include "tests/api/binding/FakeClientLibrary.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <type_traits>

#include "client/exports/ClientExports.h"
#include "platform/TextCodec.h"

// C linkage keeps the names unmangled, as dlsym needs them, and default visibility exports them
// even when the library is built with hidden symbols.
#define VEXA_FAKE_API extern "C" __attribute__((visibility("default")))

namespace {

// Guards the answers, the log and its copy, the hooks and the silent names, since exports may be
// called from several threads.
std::mutex g_lock;
// Has three states: no entry gives an empty text, an entry without a value gives a null result,
// and an entry with a value gives that text.
std::map<std::string, std::optional<std::string>> g_answers;
std::string g_log;
// The text handed out by FakeClientCallLog. Calls recorded later grow g_log and may move its
// buffer, but leave this one alone.
std::string g_logCopy;
struct Hook {
    void (*run)(void*) = nullptr;
    void* context = nullptr;
};
std::map<std::string, Hook> g_hooks;
// Exports that play a gateway that never answers: an empty text, and the calling thread's
// last call unanswered.
std::set<std::string> g_silent;
// One per thread, so a silent call on one thread does not change what another thread reads.
thread_local bool t_answered = true;

std::string Arg(const char* text) {
    return text != nullptr ? text : "(null)";
}
std::string Arg(int value) {
    return std::to_string(value);
}
std::string Arg(double value) {
    return std::to_string(value);
}
template <typename T>
std::string Arg(T*) {
    // Catches pointers other than const char*, for which the plain overload above is preferred. An
    // address would differ from run to run, so a fixed word is logged.
    return "ptr";
}

// Logs the call, runs its hook, then picks the answer. A call with four arguments is logged as
// "CheckLogin(U1|secret-pw|PC1|0)".
template <typename... A>
std::optional<std::string> Record(const char* name, A... args) {
    Hook hook;
    {
        std::lock_guard lock(g_lock);
        std::string line = std::string(name) + "(";
        bool first = true;
        ((line += (first ? "" : "|") + Arg(args), first = false), ...);
        g_log += line + ")\n";
        // The hook is copied, so it can be removed or replaced while it runs.
        if (const auto found = g_hooks.find(name); found != g_hooks.end()) hook = found->second;
    }
    // Outside the lock: the hook may call into the fake itself.
    if (hook.run != nullptr) hook.run(hook.context);
    // Answers are read only after the hook returns, so one scripted by the hook counts for this
    // very call.
    std::lock_guard lock(g_lock);
    // Set after the hook as well: calls the hook made into the fake would otherwise leave their
    // own value behind.
    t_answered = g_silent.count(name) == 0;
    if (!t_answered) return std::string();
    const auto found = g_answers.find(name);
    if (found == g_answers.end()) return std::string();
    return found->second;
}

// Turns the scripted text into the export's result type. A missing value becomes a null BSTR,
// false or 0; a present text becomes a newly allocated BSTR, which the caller has to free.
template <typename R>
R Answer(const std::optional<std::string>& text) {
    if constexpr (std::is_same_v<R, vexa::platform::BSTR>) {
        if (!text) return nullptr;
        const std::wstring wide = vexa::platform::Utf8ToWide(*text);
        return vexa::platform::SysAllocStringLen(wide.data(),
                                                 static_cast<std::uint32_t>(wide.size()));
    } else if constexpr (std::is_same_v<R, bool>) {
        // Any other text, "false" included, gives false.
        return text && (*text == "true" || *text == "1");
    } else if constexpr (std::is_same_v<R, int>) {
        return text ? std::atoi(text->c_str()) : 0;
    } else if constexpr (std::is_same_v<R, double>) {
        return text ? std::strtod(text->c_str(), nullptr) : 0.0;
    } else {
        // An export with a result type not handled above fails to compile here.
        static_assert(std::is_void_v<R>);
    }
}

}  // namespace

VEXA_FAKE_API void FakeClientScript(const char* name, const char* answer) {
    std::lock_guard lock(g_lock);
    // A null answer is stored as an entry without a value, which differs from having no entry.
    g_answers[name] = answer != nullptr ? std::optional<std::string>(answer) : std::nullopt;
    g_silent.erase(name);
}

VEXA_FAKE_API void FakeClientSilent(const char* name) {
    std::lock_guard lock(g_lock);
    g_silent.insert(name);
}

VEXA_FAKE_API bool VEXAClientLastCallAnswered() {
    return t_answered;
}

VEXA_FAKE_API void FakeClientReset() {
    std::lock_guard lock(g_lock);
    g_answers.clear();
    g_silent.clear();
    g_log.clear();
    g_hooks.clear();
}

VEXA_FAKE_API void FakeClientHook(const char* name, void (*hook)(void*), void* context) {
    std::lock_guard lock(g_lock);
    if (hook == nullptr) {
        g_hooks.erase(name);
    } else {
        g_hooks[name] = Hook{hook, context};
    }
}

VEXA_FAKE_API const char* FakeClientCallLog() {
    std::lock_guard lock(g_lock);
    g_logCopy = g_log;
    return g_logCopy.c_str();
}

// Defines one export that records its name and arguments and converts the answer. __VA_OPT__ drops
// the comma when there are no arguments.
#define VEXA_FAKE_DEFINE(type, name, params, ...)                      \
    VEXA_FAKE_API type name params {                                   \
        return Answer<type>(Record(#name __VA_OPT__(, ) __VA_ARGS__)); \
    }
#define VEXA_FAKE_Bound(name, result, args)                                       \
    VEXA_FAKE_DEFINE(VEXA_RESULT_TYPE_##result, name, (VEXA_EXPORT_PARAMS(args)), \
                     VEXA_CALL_ARGS(args))
// Expands to nothing, so entries of the catalogue that are not bound get no fake.
#define VEXA_FAKE_Unbound(name, result, args)
// Each catalogue entry passes through here, and its last column, Bound or Unbound, is pasted into
// the name of the macro that handles it.
#define VEXA_EXPORT(name, builder, args, answer, result, link, bound) \
    VEXA_FAKE_##bound(name, result, args)
// The variant built without GetServerTime (the fifth name looked up) exports it under another
// name, so that its look-up fails.
#ifdef VEXA_FAKE_WITHOUT_GetServerTime
#define GetServerTime GetServerTime_Missing
#endif
#include "client/protocol/RequestCatalogue.def"

// The connection exports.
VEXA_FAKE_API bool Init(const char* a1) {
    return Answer<bool>(Record("Init", a1));
}
VEXA_FAKE_API bool InitWithEvent(const char* a1, dorvane::vexa::network::NetworkEvent* a2) {
    return Answer<bool>(Record("InitWithEvent", a1, a2));
}
// Has no answer to convert; the call is recorded so that tests can count it and hook it.
VEXA_FAKE_API void CClose() {
    Record("CClose");
}
VEXA_FAKE_API void SetMainFrmHWND(void* a1) {
    Record("SetMainFrmHWND", a1);
}
VEXA_FAKE_API vexa::platform::BSTR ConnectToServer(const char* a1) {
    return Answer<vexa::platform::BSTR>(Record("ConnectToServer", a1));
}
VEXA_FAKE_API bool ReConnectToServer() {
    return Answer<bool>(Record("ReConnectToServer"));
}
VEXA_FAKE_API bool CheckNetwork() {
    return Answer<bool>(Record("CheckNetwork"));
}
VEXA_FAKE_API vexa::platform::BSTR GetConnectAddress() {
    return Answer<vexa::platform::BSTR>(Record("GetConnectAddress"));
}
