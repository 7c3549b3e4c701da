#pragma once
// The request and export catalogue as data, and the macros that turn one catalogue row into a
// parameter list, an argument list or a data row. The rows are in RequestCatalogue.def.

#include <cstddef>
#include <cstdint>
#include <span>

// ---- expanding the args column -------------------------------------------------------------
//
// An args column is a parenthesised list such as (Str(0, UserID), I32(1, UserType)). The helpers
// below take the whole column and give, for a builder or an export of that row:
//   VEXA_BUILDER_PARAMS(args)        const char* a1, int a2
//   VEXA_BUILDER_PARAMS_TAIL(args)   , const char* a1, int a2
//   VEXA_EXPORT_PARAMS(args)         the export's own parameters (a Flag is an int there)
//   VEXA_CALL_ARGS(args)             a1, a2       (from a builder's parameters)
//   VEXA_CALL_ARGS_TAIL(args)        , a1, a2
//   VEXA_EXPORT_CALL_ARGS(args)      a1, a2, with a Flag passed on as (aN == 1)
// An empty column gives nothing (and no comma).

#define VEXA_PP_CAT(a, b) VEXA_PP_CAT_I(a, b)
#define VEXA_PP_CAT_I(a, b) a##b
#define VEXA_PP_COMMA() ,
#define VEXA_PP_NOTHING()
#define VEXA_PP_COUNT(...)                                                                         \
    VEXA_PP_COUNT_I(__VA_OPT__(__VA_ARGS__, ) 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, \
                    6, 5, 4, 3, 2, 1, 0)
#define VEXA_PP_COUNT_I(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, \
                        _17, _18, _19, _20, n, ...)                                            \
    n
// m(position, element) for each element, positions counted from 1, `sep()` between them.
#define VEXA_PP_EACH(m, sep, ...) \
    VEXA_PP_CAT(VEXA_PP_EACH_, VEXA_PP_COUNT(__VA_ARGS__))(m, sep __VA_OPT__(, ) __VA_ARGS__)
#define VEXA_PP_EACH_0(m, sep)
#define VEXA_PP_EACH_1(m, sep, x1) m(1, x1)
#define VEXA_PP_EACH_2(m, sep, x1, x2) VEXA_PP_EACH_1(m, sep, x1) sep() m(2, x2)
#define VEXA_PP_EACH_3(m, sep, x1, x2, x3) VEXA_PP_EACH_2(m, sep, x1, x2) sep() m(3, x3)
#define VEXA_PP_EACH_4(m, sep, x1, x2, x3, x4) VEXA_PP_EACH_3(m, sep, x1, x2, x3) sep() m(4, x4)
#define VEXA_PP_EACH_5(m, sep, x1, x2, x3, x4, x5) \
    VEXA_PP_EACH_4(m, sep, x1, x2, x3, x4) sep() m(5, x5)
#define VEXA_PP_EACH_6(m, sep, x1, x2, x3, x4, x5, x6) \
    VEXA_PP_EACH_5(m, sep, x1, x2, x3, x4, x5) sep() m(6, x6)
#define VEXA_PP_EACH_7(m, sep, x1, x2, x3, x4, x5, x6, x7) \
    VEXA_PP_EACH_6(m, sep, x1, x2, x3, x4, x5, x6) sep() m(7, x7)
#define VEXA_PP_EACH_8(m, sep, x1, x2, x3, x4, x5, x6, x7, x8) \
    VEXA_PP_EACH_7(m, sep, x1, x2, x3, x4, x5, x6, x7) sep() m(8, x8)
#define VEXA_PP_EACH_9(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9) \
    VEXA_PP_EACH_8(m, sep, x1, x2, x3, x4, x5, x6, x7, x8) sep() m(9, x9)
#define VEXA_PP_EACH_10(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10) \
    VEXA_PP_EACH_9(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9) sep() m(10, x10)
#define VEXA_PP_EACH_11(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11) \
    VEXA_PP_EACH_10(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10) sep() m(11, x11)
#define VEXA_PP_EACH_12(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12) \
    VEXA_PP_EACH_11(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11) sep() m(12, x12)
#define VEXA_PP_EACH_13(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13) \
    VEXA_PP_EACH_12(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12) sep() m(13, x13)
#define VEXA_PP_EACH_14(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14) \
    VEXA_PP_EACH_13(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13)          \
    sep() m(14, x14)
#define VEXA_PP_EACH_15(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14, x15) \
    VEXA_PP_EACH_14(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14)          \
    sep() m(15, x15)
#define VEXA_PP_EACH_16(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14, x15, \
                        x16)                                                                      \
    VEXA_PP_EACH_15(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14, x15)     \
    sep() m(16, x16)
#define VEXA_PP_EACH_17(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14, x15,  \
                        x16, x17)                                                                  \
    VEXA_PP_EACH_16(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14, x15, x16) \
    sep() m(17, x17)
#define VEXA_PP_EACH_18(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14, x15,  \
                        x16, x17, x18)                                                             \
    VEXA_PP_EACH_17(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14, x15, x16, \
                    x17)                                                                           \
    sep() m(18, x18)
#define VEXA_PP_EACH_19(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14, x15,  \
                        x16, x17, x18, x19)                                                        \
    VEXA_PP_EACH_18(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14, x15, x16, \
                    x17, x18)                                                                      \
    sep() m(19, x19)
#define VEXA_PP_EACH_20(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14, x15,  \
                        x16, x17, x18, x19, x20)                                                   \
    VEXA_PP_EACH_19(m, sep, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14, x15, x16, \
                    x17, x18, x19)                                                                 \
    sep() m(20, x20)

// The C++ type of one argument, for the builder and for the export.
#define VEXA_BUILDER_TYPE_Str(field, name) const char*
#define VEXA_BUILDER_TYPE_Pwd(field, name) const char*
#define VEXA_BUILDER_TYPE_HeadStr(field, name) const char*
#define VEXA_BUILDER_TYPE_I32(field, name) int
#define VEXA_BUILDER_TYPE_I64(field, name) int
#define VEXA_BUILDER_TYPE_Dbl(field, name) double
#define VEXA_BUILDER_TYPE_Unused(name) int
#define VEXA_BUILDER_TYPE_Flag(name) bool
#define VEXA_EXPORT_TYPE_Str(field, name) const char*
#define VEXA_EXPORT_TYPE_Pwd(field, name) const char*
#define VEXA_EXPORT_TYPE_HeadStr(field, name) const char*
#define VEXA_EXPORT_TYPE_I32(field, name) int
#define VEXA_EXPORT_TYPE_I64(field, name) int
#define VEXA_EXPORT_TYPE_Dbl(field, name) double
#define VEXA_EXPORT_TYPE_Unused(name) int
#define VEXA_EXPORT_TYPE_Flag(name) int
// How an export passes its argument on to the builder.
#define VEXA_EXPORT_PASS_Str(field, name) VEXA_PASS_AS_IS
#define VEXA_EXPORT_PASS_Pwd(field, name) VEXA_PASS_AS_IS
#define VEXA_EXPORT_PASS_HeadStr(field, name) VEXA_PASS_AS_IS
#define VEXA_EXPORT_PASS_I32(field, name) VEXA_PASS_AS_IS
#define VEXA_EXPORT_PASS_I64(field, name) VEXA_PASS_AS_IS
#define VEXA_EXPORT_PASS_Dbl(field, name) VEXA_PASS_AS_IS
#define VEXA_EXPORT_PASS_Unused(name) VEXA_PASS_AS_IS
#define VEXA_EXPORT_PASS_Flag(name) VEXA_PASS_IS_ONE
#define VEXA_PASS_AS_IS(x) x
#define VEXA_PASS_IS_ONE(x) ((x) == 1)

#define VEXA_BUILDER_PARAM_(n, arg) VEXA_BUILDER_TYPE_##arg a##n
#define VEXA_BUILDER_PARAM_TAIL_(n, arg) , VEXA_BUILDER_TYPE_##arg a##n
#define VEXA_EXPORT_PARAM_(n, arg) VEXA_EXPORT_TYPE_##arg a##n
#define VEXA_CALL_ARG_(n, arg) a##n
#define VEXA_CALL_ARG_TAIL_(n, arg) , a##n
#define VEXA_EXPORT_CALL_ARG_(n, arg) VEXA_EXPORT_PASS_##arg(a##n)

#define VEXA_BUILDER_PARAMS(args) VEXA_BUILDER_PARAMS_I args
#define VEXA_BUILDER_PARAMS_I(...) VEXA_PP_EACH(VEXA_BUILDER_PARAM_, VEXA_PP_COMMA, __VA_ARGS__)
#define VEXA_BUILDER_PARAMS_TAIL(args) VEXA_BUILDER_PARAMS_TAIL_I args
#define VEXA_BUILDER_PARAMS_TAIL_I(...) \
    VEXA_PP_EACH(VEXA_BUILDER_PARAM_TAIL_, VEXA_PP_NOTHING, __VA_ARGS__)
#define VEXA_EXPORT_PARAMS(args) VEXA_EXPORT_PARAMS_I args
#define VEXA_EXPORT_PARAMS_I(...) VEXA_PP_EACH(VEXA_EXPORT_PARAM_, VEXA_PP_COMMA, __VA_ARGS__)
#define VEXA_CALL_ARGS(args) VEXA_CALL_ARGS_I args
#define VEXA_CALL_ARGS_I(...) VEXA_PP_EACH(VEXA_CALL_ARG_, VEXA_PP_COMMA, __VA_ARGS__)
#define VEXA_CALL_ARGS_TAIL(args) VEXA_CALL_ARGS_TAIL_I args
#define VEXA_CALL_ARGS_TAIL_I(...) VEXA_PP_EACH(VEXA_CALL_ARG_TAIL_, VEXA_PP_NOTHING, __VA_ARGS__)
#define VEXA_EXPORT_CALL_ARGS(args) VEXA_EXPORT_CALL_ARGS_I args
#define VEXA_EXPORT_CALL_ARGS_I(...) VEXA_PP_EACH(VEXA_EXPORT_CALL_ARG_, VEXA_PP_COMMA, __VA_ARGS__)

namespace ZqL::KVX {

// ---- the catalogue as data -----------------------------------------------------------------

enum class KVXArgKind : std::uint8_t {
    Text,       // const char*
    Secret,     // const char*: a password or passcode, never to be logged
    Int32,      // int into an int32 field
    Int64,      // int widened with its sign into an int64 field
    Double,     // double
    Unused,     // a 32-bit int that reaches no field
    Flag,       // bool in the builder; the export's int, true when it is 1
    EventSink,  // the host's event interface (session exports)
    Window,     // the host's window (session exports)
};

enum class KVXFieldPlace : std::uint8_t { None, Head, Body };

// One argument: what it is and where it goes.
struct KVXRequestArg {
    KVXArgKind kind;
    KVXFieldPlace place;
    std::uint8_t field;
    const char* logName;  // empty when the call log does not name it
};

enum class KVXWriteSource : std::uint8_t {
    Arg,         // the text of argument `arg` (counted from 1)
    Text,        // the constant `text`
    TextIfFlag,  // `text`, only when the Flag argument `arg` is true
};

// A head or body write besides the common head fill and the arguments' own fields.
struct KVXFieldWrite {
    KVXFieldPlace place;
    std::uint8_t field;
    KVXWriteSource source;
    std::uint8_t arg;
    const char* text;
};

enum class KVXRequestRule : std::uint8_t {
    Plain,
    WhenLinkOpen,  // built and sent only while the endpoint's link state is 1
};

enum class KVXRequestId : std::uint16_t {
#define VEXA_REQUEST(name, ...) name,
#include "client/protocol/RequestCatalogue.def"
};

struct KVXRequestRow {
    const char* name;
    std::uint32_t kind;
    std::uint32_t index;
    std::int32_t tag;
    std::span<const KVXRequestArg> args;
    std::span<const KVXFieldWrite> writes;
    KVXRequestRule rule;
    // The store name of an inbound message that carries this Tag; null when there is none.
    const char* inboundAnswer;
};

enum class KVXResultForm : std::uint8_t {
    Text,        // the answer through the narrow code page into a wide text
    Utf8Text,    // the answer decoded as UTF-8
    TextOrNull,  // as Text, but a null text while the link is down
    FixedText,   // the export's own name, nothing sent
    Integer,     // leading decimal integer of the answer, clamped to 32 bits
    Number,      // leading floating-point number of the answer
    Flag,        // true for "true" or "TRUE"
    FlagOrOne,   // true for "true", "TRUE" or "1"
    Boolean,     // a session result
    NoResult,
};

enum class KVXLinkCheck : std::uint8_t {
    NoCheck,
    Check,     // the link-down result at once, nothing erased, built or sent
    OnOpen,    // waits for the "OnOpen" answer instead
    IsCheck,   // the export is the link check itself
    WhenDown,  // acts only while the link is down; true at once while it is up
};

enum class KVXExportId : std::uint16_t {
#define VEXA_EXPORT(name, ...) name,
#define VEXA_SESSION_EXPORT(name, ...) name,
#include "client/protocol/RequestCatalogue.def"
};

struct KVXExportRow {
    const char* name;
    // A connection export of the session: it builds no request of its own through the pattern.
    bool session;
    // The builder it calls; null for the session exports.
    const KVXRequestRow* request;
    std::span<const KVXRequestArg> args;
    // The store name erased and waited for; null when the export does not wait.
    const char* answer;
    // False when no inbound Tag fills `answer`, so that a wait always runs out.
    bool answerFilled;
    KVXResultForm result;
    KVXLinkCheck link;
    bool waits;
    bool bound;
};

// An inbound Tag and the store name its body text goes under. `fixedText` is stored in place of
// the body when set.
struct KVXInboundAnswer {
    std::int32_t tag;
    const char* answer;
    const char* fixedText;
};

// Every request, in catalogue order (the order of KVXRequestId).
std::span<const KVXRequestRow> KVXRequestCatalogue();
const KVXRequestRow& KVXGetRequestRow(KVXRequestId id);
// Every export, in catalogue order (the order of KVXExportId).
std::span<const KVXExportRow> KVXExportCatalogue();
const KVXExportRow& KVXGetExportRow(KVXExportId id);
// By name; null when there is none.
const KVXRequestRow* KVXFindRequest(const char* name);
const KVXExportRow* KVXFindExport(const char* name);
// Every inbound Tag that has a store name, in Tag order, each Tag once.
std::span<const KVXInboundAnswer> KVXInboundAnswers();
// The entry of an inbound Tag; null when answers with that Tag are not stored.
const KVXInboundAnswer* KVXFindInboundAnswer(std::int32_t tag);

}  // namespace ZqL::KVX
