/*
 * Expands the rows of RequestCatalogue.def several times, under different row macros, into
 * compile-time tables of requests, exports and inbound answers. The per-row argument and write
 * arrays come first, because the table rows hold spans onto them; the request table comes before
 * the export table, whose rows point into it. The inbound table is derived from the request rows
 * and the notices, then sorted by Tag for binary search. The functions at the end only read these
 * constant tables, so the pointers and spans they return stay valid for the whole run.
 */
#include "client/protocol/RequestCatalogue.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ZqL::KVX {
namespace {

// ---- column tokens ---------------------------------------------------------------------------

constexpr KVXRequestArg Arg(KVXArgKind kind, KVXFieldPlace place, std::uint8_t field,
                            const char* logName) {
    return {kind, place, field, logName};
}

// Each token of an args column is pasted on to the prefix VEXA_ARG_ROW_, so Str(0, UserID) becomes
// Arg(Text, Body, 0, "UserID"). A name left empty becomes "", not null.
#define VEXA_ARG_ROW_Str(field, name) Arg(KVXArgKind::Text, KVXFieldPlace::Body, field, #name)
#define VEXA_ARG_ROW_Pwd(field, name) Arg(KVXArgKind::Secret, KVXFieldPlace::Body, field, #name)
#define VEXA_ARG_ROW_HeadStr(field, name) Arg(KVXArgKind::Text, KVXFieldPlace::Head, field, #name)
#define VEXA_ARG_ROW_I32(field, name) Arg(KVXArgKind::Int32, KVXFieldPlace::Body, field, #name)
#define VEXA_ARG_ROW_I64(field, name) Arg(KVXArgKind::Int64, KVXFieldPlace::Body, field, #name)
#define VEXA_ARG_ROW_Dbl(field, name) Arg(KVXArgKind::Double, KVXFieldPlace::Body, field, #name)
// These tokens reach no field: the 0 is only a filler, so `place` has to be checked before `field`
// is used.
#define VEXA_ARG_ROW_Unused(name) Arg(KVXArgKind::Unused, KVXFieldPlace::None, 0, #name)
#define VEXA_ARG_ROW_Flag(name) Arg(KVXArgKind::Flag, KVXFieldPlace::None, 0, #name)
#define VEXA_ARG_ROW_Text(name) Arg(KVXArgKind::Text, KVXFieldPlace::None, 0, #name)
#define VEXA_ARG_ROW_Sink(name) Arg(KVXArgKind::EventSink, KVXFieldPlace::None, 0, #name)
#define VEXA_ARG_ROW_Hwnd(name) Arg(KVXArgKind::Window, KVXFieldPlace::None, 0, #name)
// The position is dropped because the array order already carries it: argument aN is element N-1.
#define VEXA_ARG_ROW_(n, arg) VEXA_ARG_ROW_##arg
// Placing the column behind a second macro name strips its parentheses, so its tokens arrive as
// separate arguments. VEXA_PP_EACH handles 0 to 20 of them.
#define VEXA_ARG_ROWS(args) VEXA_ARG_ROWS_I args
#define VEXA_ARG_ROWS_I(...) VEXA_PP_EACH(VEXA_ARG_ROW_, VEXA_PP_COMMA, __VA_ARGS__)

// The length follows from the argument count, so an empty column gives a zero-length array, which
// still converts to an empty span.
template <typename... T>
constexpr std::array<KVXRequestArg, sizeof...(T)> Args(T... args) {
    return {args...};
}

// `arg` counts from 1: HeadFromArg(4, 2) fills head field 4 from a2, which is args[1] of the row.
constexpr KVXFieldWrite HeadFromArg(std::uint8_t field, std::uint8_t arg) {
    return {KVXFieldPlace::Head, field, KVXWriteSource::Arg, arg, nullptr};
}
constexpr KVXFieldWrite HeadConst(std::uint8_t field, const char* text) {
    return {KVXFieldPlace::Head, field, KVXWriteSource::Text, 0, text};
}
// Here `arg` names the Flag argument that decides whether `text` is written, not the source of the
// text.
constexpr KVXFieldWrite HeadTextIf(std::uint8_t field, const char* text, std::uint8_t flagArg) {
    return {KVXFieldPlace::Head, field, KVXWriteSource::TextIfFlag, flagArg, text};
}
constexpr KVXFieldWrite BodyConst(std::uint8_t field, const char* text) {
    return {KVXFieldPlace::Body, field, KVXWriteSource::Text, 0, text};
}

// VEXA_REQUEST puts this name directly before the parenthesised writes column, so the column's own
// parentheses become the call.
template <typename... T>
constexpr std::array<KVXFieldWrite, sizeof...(T)> Writes(T... writes) {
    return {writes...};
}

// The answer column: Own, a quoted name, Unfilled or NoWait.
struct AnswerToken {
    enum Kind { Named, Self, NotFilled, NotWaited };
    // Both constructors are implicit so that a row can hold either a quoted name or one of the
    // constants below. This one leaves `name` null, so `name` is meaningful only for Named.
    constexpr AnswerToken(Kind k) : kind(k) {}         // NOLINT(google-explicit-constructor)
    constexpr AnswerToken(const char* n) : name(n) {}  // NOLINT(google-explicit-constructor)
    const char* name = nullptr;
    Kind kind = Named;
};
constexpr AnswerToken Own{AnswerToken::Self};
constexpr AnswerToken Unfilled{AnswerToken::NotFilled};
constexpr AnswerToken NoWait{AnswerToken::NotWaited};

// The name an export waits for.
constexpr const char* WaitedName(const char* self, AnswerToken answer) {
    switch (answer.kind) {
        case AnswerToken::Named:
            return answer.name;
        case AnswerToken::Self:
        // An unfilled export still waits under its own name, but InboundName gives null for it, so
        // its request row stores nothing there and the wait runs out.
        case AnswerToken::NotFilled:
            return self;
        case AnswerToken::NotWaited:
            break;
    }
    return nullptr;
}
// The name an inbound message with the request's Tag is stored under.
constexpr const char* InboundName(const char* self, AnswerToken answer) {
    // For a row Foo, Own gives "Foo" and "Bar" gives "Bar"; Unfilled and NoWait both give null,
    // which keeps the Tag out of kInbound.
    return answer.kind == AnswerToken::Named  ? answer.name
           : answer.kind == AnswerToken::Self ? self
                                              : nullptr;
}

constexpr bool Bound = true;
constexpr bool Unbound = false;

// ---- per-row arrays ----------------------------------------------------------------------------

#define VEXA_REQUEST(name, kind, index, tag, args, writes, rule) \
    constexpr auto kArgs_##name = Args(VEXA_ARG_ROWS(args));     \
    constexpr auto kWrites_##name = Writes writes;
// Session exports have no builder whose kArgs_ array they could share, so they get arrays of their
// own.
#define VEXA_SESSION_EXPORT(name, args, result, link, bound) \
    constexpr auto kSessionArgs_##name = Args(VEXA_ARG_ROWS(args));
#include "client/protocol/RequestCatalogue.def"

// A request's row; `inbound` is the answer column of a call or the inbound column of a request
// that no export of its name builds.
#define VEXA_REQUEST_ROW(name, kind, index, tag, rule, inbound) \
    {#name,                                                     \
     kind,                                                      \
     index,                                                     \
     tag,                                                       \
     kArgs_##name,                                              \
     kWrites_##name,                                            \
     KVXRequestRule::rule,                                      \
     InboundName(#name, inbound)},

// RequestOf uses the enumerator as an index, so the rows must stand in the order of KVXRequestId;
// both are expanded from the same .def.
constexpr KVXRequestRow kRequests[] = {
#define VEXA_CALL(name, kind, index, tag, args, writes, rule, answer, result, link, bound) \
    VEXA_REQUEST_ROW(name, kind, index, tag, rule, answer)
#define VEXA_REQUEST_ONLY(name, kind, index, tag, args, writes, rule, inbound) \
    VEXA_REQUEST_ROW(name, kind, index, tag, rule, inbound)
#include "client/protocol/RequestCatalogue.def"
};
#undef VEXA_REQUEST_ROW

// There is no range check: `id` must be an enumerator. The address of a static row is a constant
// expression, which lets kExports be constexpr too.
constexpr const KVXRequestRow* RequestOf(KVXRequestId id) {
    return &kRequests[static_cast<std::size_t>(id)];
}

// An export takes its arguments from its builder's row. With NoWait, `answer` is null and `waits`
// false, yet `answerFilled` is true, so `waits` has to be looked at first.
constexpr KVXExportRow kExports[] = {
#define VEXA_EXPORT(name, builder, args, answer, result, link, bound) \
    {#name,                                                           \
     false,                                                           \
     RequestOf(KVXRequestId::builder),                                \
     kArgs_##builder,                                                 \
     WaitedName(#name, answer),                                       \
     AnswerToken(answer).kind != AnswerToken::NotFilled,              \
     KVXResultForm::result,                                           \
     KVXLinkCheck::link,                                              \
     AnswerToken(answer).kind != AnswerToken::NotWaited,              \
     bound},
#define VEXA_SESSION_EXPORT(name, args, result, link, bound) \
    {#name,                                                  \
     true,                                                   \
     nullptr,                                                \
     kSessionArgs_##name,                                    \
     nullptr,                                                \
     false,                                                  \
     KVXResultForm::result,                                  \
     KVXLinkCheck::link,                                     \
     false,                                                  \
     bound},
#include "client/protocol/RequestCatalogue.def"
};

// Notices bypass InboundName: their store name and fixed text are taken just as the row gives
// them.
constexpr KVXInboundAnswer kNotices[] = {
#define VEXA_NOTICE(tag, answer, text) {tag, answer, text},
#include "client/protocol/RequestCatalogue.def"
};

// The array size must be known before the table is filled, so this condition has to match the one
// in kInbound. Three requests, one of them without an inbound answer, and two notices give 2 + 2 =
// 4.
constexpr std::size_t CountInbound() {
    std::size_t n = std::size(kNotices);
    for (const KVXRequestRow& row : kRequests) n += row.inboundAnswer != nullptr ? 1 : 0;
    return n;
}

constexpr auto kInbound = [] {
    std::array<KVXInboundAnswer, CountInbound()> table{};
    std::size_t n = 0;
    for (const KVXRequestRow& row : kRequests) {
        if (row.inboundAnswer != nullptr) table[n++] = {row.tag, row.inboundAnswer, nullptr};
    }
    for (const KVXInboundAnswer& notice : kNotices) table[n++] = notice;
    // Tags must be unique across requests and notices: the lookup returns one entry, and std::sort
    // does not keep the order of equal ones.
    std::sort(table.begin(), table.end(),
              [](const KVXInboundAnswer& a, const KVXInboundAnswer& b) { return a.tag < b.tag; });
    return table;
}();

}  // namespace

std::span<const KVXRequestRow> KVXRequestCatalogue() {
    return kRequests;
}

const KVXRequestRow& KVXGetRequestRow(KVXRequestId id) {
    return *RequestOf(id);
}

std::span<const KVXExportRow> KVXExportCatalogue() {
    return kExports;
}

// The value is used as an index unchecked, so it must be an enumerator of KVXExportId.
const KVXExportRow& KVXGetExportRow(KVXExportId id) {
    return kExports[static_cast<std::size_t>(id)];
}

// A linear scan with an exact, case-sensitive comparison.
const KVXRequestRow* KVXFindRequest(const char* name) {
    if (name == nullptr) return nullptr;
    for (const KVXRequestRow& row : kRequests) {
        if (std::strcmp(row.name, name) == 0) return &row;
    }
    return nullptr;
}

// Session exports are found as well; their `request` is null and must be tested before it is
// followed.
const KVXExportRow* KVXFindExport(const char* name) {
    if (name == nullptr) return nullptr;
    for (const KVXExportRow& row : kExports) {
        if (std::strcmp(row.name, name) == 0) return &row;
    }
    return nullptr;
}

std::span<const KVXInboundAnswer> KVXInboundAnswers() {
    return kInbound;
}

const KVXInboundAnswer* KVXFindInboundAnswer(std::int32_t tag) {
    auto it = std::lower_bound(kInbound.begin(), kInbound.end(), tag,
                               [](const KVXInboundAnswer& a, std::int32_t t) { return a.tag < t; });
    // lower_bound stops at the first Tag not below the one sought, so equality still has to be
    // tested: with Tags 5 and 9, a search for 7 lands on 9 and gives null.
    return it != kInbound.end() && it->tag == tag ? &*it : nullptr;
}

}  // namespace ZqL::KVX
