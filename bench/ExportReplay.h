#pragma once
// The requests the gateway simulator recorded, made again as bare exported calls of the client
// library: each through the export of its name with the arguments it carried. The floor of a
// step that sends requests: the same round trips without the program around them.
#include <dlfcn.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "client/exports/ClientExports.h"
#include "platform/Bstr.h"

namespace vexa::bench {

// One request as the simulator recorded it.
struct Recorded {
    int kind = 0;
    int id = 0;
    int tag = 0;
    nlohmann::json head;
    nlohmann::json body;
    std::string Text(int i) const { return body[i].is_string() ? body[i].get<std::string>() : ""; }
    std::string HeadText(int i) const {
        return head[i].is_string() ? head[i].get<std::string>() : "";
    }
    int Int(int i) const { return body[i].is_number() ? body[i].get<int>() : 0; }
    double Real(int i) const { return body[i].is_number() ? body[i].get<double>() : 0; }
};

// Calls an export; the bytes of its text answer.
template <typename R, typename... P, typename... A>
std::size_t Invoke(R (*entry)(P...), A&&... args) {
    if (entry == nullptr) return 0;
    if constexpr (std::is_same_v<R, vexa::platform::BSTR>) {
        vexa::platform::BSTR text = entry(std::forward<A>(args)...);
        const std::size_t size = text != nullptr ? vexa::platform::SysStringLen(text) : 0;
        vexa::platform::SysFreeString(text);
        return size;
    } else {
        entry(std::forward<A>(args)...);
        return 0;
    }
}

// The secrets are recorded masked; the bench's user has this password.
#define BENCH_ARG_Str(field, name) r.Text(field).c_str()
#define BENCH_ARG_Pwd(field, name) "secret"
#define BENCH_ARG_HeadStr(field, name) r.HeadText(field).c_str()
#define BENCH_ARG_I32(field, name) r.Int(field)
#define BENCH_ARG_I64(field, name) r.Int(field)
#define BENCH_ARG_Dbl(field, name) r.Real(field)
#define BENCH_ARG_Unused(name) 0
#define BENCH_ARG_Flag(name) 0
#define BENCH_ARG_TAIL_(n, arg) , BENCH_ARG_##arg
#define BENCH_ARGS_TAIL(args) BENCH_ARGS_TAIL_I args
#define BENCH_ARGS_TAIL_I(...) VEXA_PP_EACH(BENCH_ARG_TAIL_, VEXA_PP_NOTHING, __VA_ARGS__)

struct Replay {
    int kind;
    int index;
    const char* name;
    std::size_t (*call)(void* library, const Recorded& r);
};

// Every export that sends the request of its own name, by the request's message type.
const Replay kReplays[] = {
#define VEXA_CALL(name, kind, index, tag, args, writes, rule, answer, result, link, bound) \
    {kind, index, #name, [](void* library, const Recorded& r) -> std::size_t {             \
         (void)r;                                                                          \
         return Invoke(reinterpret_cast<decltype(&::name)>(::dlsym(library, #name))        \
                           BENCH_ARGS_TAIL(args));                                         \
     }},
#include "client/protocol/RequestCatalogue.def"
};

inline const Replay* FindReplay(const Recorded& r) {
    for (const Replay& replay : kReplays) {
        if (replay.kind == r.kind && replay.index == r.id) return &replay;
    }
    return nullptr;
}

// A record line of the simulator (as vexa-gatewaysim --record writes it) as a request; false
// for any other line.
inline bool ParseRecorded(const std::string& line, Recorded& r) {
    nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
    if (!request.is_object() || !request["kind"].is_number() || !request["id"].is_number())
        return false;
    r.kind = request["kind"].get<int>();
    r.id = request["id"].get<int>();
    r.tag = request["tag"].is_number() ? request["tag"].get<int>() : 0;
    r.head = request["head"];
    r.body = request["body"];
    return true;
}

}  // namespace vexa::bench
