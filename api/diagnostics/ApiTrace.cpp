/*
 * Turns a wrapper call into a request line for the trace, with secrets masked. The preprocessor
 * expands the export catalogue into a constant table of argument kinds and keys; on first use
 * BuildRows merges it with the override tables into one row per bound export. The three public
 * functions then only look up the row by export id, and TraceRequestLine pairs its fields with the
 * argument values by position.
 */
#include "api/diagnostics/ApiTrace.h"

#include <array>
#include <cstring>

#include "api/diagnostics/ApiTraceLine.h"
#include "client/protocol/RequestCatalogue.h"

namespace dorvane::vexa::api {
namespace {

// Selects which member of TraceValue is read and which ApiTraceLine method writes it. Secret reads
// no value at all.
enum class TraceKind : std::uint8_t { Skip, Text, Secret, Int, Long, Float, Raw, Window };

// An empty key keeps the argument out of the line whatever its kind.
struct TraceField {
    TraceKind kind = TraceKind::Skip;
    const char* key = "";
};

// Upper limit of arguments per export. A catalogue entry with more does not compile, as its fields
// would overflow the array's initializer.
constexpr std::size_t kMaxArgs = 20;

struct CatalogueRow {
    const char* name;
    std::array<TraceField, kMaxArgs> fields;
    std::size_t count;
};

// These macros translate the catalogue's argument forms: Str(field, name) becomes a Text entry
// keyed by the spelling of name, and field is ignored. A new form in the catalogue needs a macro
// here too.
#define VEXA_TRACE_FIELD_Str(field, name) \
    TraceField {                          \
        TraceKind::Text, #name            \
    }
// Passwords become Secret here, so an export with a Pwd argument is masked without an entry in the
// override table.
#define VEXA_TRACE_FIELD_Pwd(field, name) \
    TraceField {                          \
        TraceKind::Secret, #name          \
    }
#define VEXA_TRACE_FIELD_HeadStr(field, name) \
    TraceField {                              \
        TraceKind::Text, #name                \
    }
#define VEXA_TRACE_FIELD_I32(field, name) \
    TraceField {                          \
        TraceKind::Int, #name             \
    }
#define VEXA_TRACE_FIELD_I64(field, name) \
    TraceField {                          \
        TraceKind::Long, #name            \
    }
#define VEXA_TRACE_FIELD_Dbl(field, name) \
    TraceField {                          \
        TraceKind::Float, #name           \
    }
#define VEXA_TRACE_FIELD_Flag(name) \
    TraceField {                    \
        TraceKind::Int, #name       \
    }
// A skipped argument still takes up a slot. Dropping it would shift the later fields against the
// values, which are matched by index.
#define VEXA_TRACE_FIELD_Unused(name) \
    TraceField {                      \
        TraceKind::Skip, ""           \
    }
#define VEXA_TRACE_FIELD_Text(name) \
    TraceField {                    \
        TraceKind::Text, #name      \
    }
#define VEXA_TRACE_FIELD_Sink(name) \
    TraceField {                    \
        TraceKind::Skip, ""         \
    }
#define VEXA_TRACE_FIELD_Hwnd(name) \
    TraceField {                    \
        TraceKind::Window, #name    \
    }
#define VEXA_TRACE_FIELD_(n, arg) VEXA_TRACE_FIELD_##arg
// The argument list arrives in its own parentheses; placing it after a function-like macro name
// makes its items that macro's separate arguments.
#define VEXA_TRACE_FIELDS(args) VEXA_TRACE_FIELDS_I args
#define VEXA_TRACE_FIELDS_I(...) VEXA_PP_EACH(VEXA_TRACE_FIELD_, VEXA_PP_COMMA, __VA_ARGS__)
#define VEXA_TRACE_COUNT(args) VEXA_TRACE_COUNT_I args
#define VEXA_TRACE_COUNT_I(...) VEXA_PP_COUNT(__VA_ARGS__)
// The trailing comma separates the table rows; the Unbound form expands to nothing and so leaves
// no row.
#define VEXA_TRACE_ROW_Bound(name, args) \
    CatalogueRow{#name, {VEXA_TRACE_FIELDS(args)}, VEXA_TRACE_COUNT(args)},
#define VEXA_TRACE_ROW_Unbound(name, args)

constexpr CatalogueRow kCatalogue[] = {
#define VEXA_EXPORT(name, builder, args, answer, result, link, bound) \
    VEXA_TRACE_ROW_##bound(name, args)
#define VEXA_SESSION_EXPORT(name, args, result, link, bound) VEXA_TRACE_ROW_##bound(name, args)
#include "client/protocol/RequestCatalogue.def"
};
// Compares the counts only. BuildRows pairs the lists by name, so an export must also be spelled
// alike in both to get its fields.
static_assert(std::size(kCatalogue) == kBoundExportCount,
              "the catalogue's bound exports and the lookup list differ");

// Where the trace differs from the catalogue's argument names.
struct FieldOverride {
    const char* exportName;
    std::size_t arg;  // from 1
    TraceKind kind;
    const char* key;
};
// An entry replaces both the kind and the key of one argument. The number must be at least 1,
// since BuildRows subtracts 1 from it; one beyond the export's argument count is ignored.
constexpr FieldOverride kFieldOverrides[] = {
    {"Init", 1, TraceKind::Text, "ip"},
    {"InitWithEvent", 1, TraceKind::Text, "ip"},
    {"ConnectToServer", 1, TraceKind::Text, "addr"},
    {"SetMainFrmHWND", 1, TraceKind::Window, "hwnd"},
    {"isB2BAcct", 2, TraceKind::Secret, "SessionID"},  // a session id is never written
    {"isFirstLogin", 2, TraceKind::Secret, "SessionID"},
    {"LogData", 4, TraceKind::Raw, "Data"},  // the caller's JSON value, unquoted
};

struct NameOverride {
    const char* exportName;
    const char* request;
    const char* response;
};
// The first column must match the export's exact spelling, odd capitals included, or the entry has
// no effect.
constexpr NameOverride kNameOverrides[] = {
    {"InitWithEvent", "Init_With_Event", "Init_With_Event"},
    {"CInitConnectSession2", "CInitConnectSession", "CInitConnectSession"},
    {"ApproveOrder_WIthLimit", "ApproveOrder_WithLimit", "ApproveOrder_WIthLimit"},
};

// The old and new passwords of a change are written as one asterisk each.
constexpr struct {
    const char* exportName;
    const char* mask;
} kMaskOverrides[] = {{"ChangePwd", "*"}};

// Answers that are secrets: the session id, the password key and the second factor's
// enrolment texts (which can carry its secret).
constexpr const char* kMaskedResponses[] = {"CInitConnectSession2", "getePasswordKey",
                                            "TwoFA_CheckUserExist"};

bool Is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

struct TraceRow {
    const char* requestName = "";
    const char* responseName = "";
    // Usable as a C string because the view covers a whole literal, which ends in a NUL.
    const char* mask = kTraceMask.data();
    bool maskResponse = false;
    std::array<TraceField, kMaxArgs> fields{};
    std::size_t count = 0;
};

// Rows follow the order of kBoundExportNames, which BoundExport values index; the catalogue may be
// ordered differently, hence the search by name.
std::array<TraceRow, kBoundExportCount> BuildRows() {
    std::array<TraceRow, kBoundExportCount> rows{};
    for (std::size_t i = 0; i < kBoundExportCount; ++i) {
        const char* name = kBoundExportNames[i];
        TraceRow& row = rows[i];
        row.requestName = row.responseName = name;
        for (const CatalogueRow& entry : kCatalogue) {
            if (Is(entry.name, name)) {
                row.fields = entry.fields;
                row.count = entry.count;
            }
        }
        // Has to come after the catalogue copy, which sets the count tested here and would
        // otherwise overwrite the replaced field.
        for (const FieldOverride& o : kFieldOverrides) {
            if (Is(o.exportName, name) && o.arg <= row.count)
                row.fields[o.arg - 1] = {o.kind, o.key};
        }
        for (const NameOverride& o : kNameOverrides) {
            if (Is(o.exportName, name)) {
                row.requestName = o.request;
                row.responseName = o.response;
            }
        }
        for (const auto& o : kMaskOverrides) {
            if (Is(o.exportName, name)) row.mask = o.mask;
        }
        for (const char* masked : kMaskedResponses) {
            if (Is(masked, name)) row.maskResponse = true;
        }
    }
    return rows;
}

// The table is built by the first caller, and the language makes other threads wait for it. The id
// is not range-checked.
const TraceRow& Row(BoundExport id) {
    static const std::array<TraceRow, kBoundExportCount> rows = BuildRows();
    return rows[static_cast<std::size_t>(id)];
}

}  // namespace

std::string TraceRequestLine(BoundExport id, std::span<const TraceValue> args) {
    const TraceRow& row = Row(id);
    ApiTraceLine line = ApiTraceLine::Request(row.requestName);
    // Stops at the shorter of the two lists: with three fields and two values, the third field is
    // left out.
    for (std::size_t i = 0; i < row.count && i < args.size(); ++i) {
        const TraceField& field = row.fields[i];
        const TraceValue& value = args[i];
        if (field.key[0] == '\0') continue;  // an argument the trace does not name
        switch (field.kind) {
            case TraceKind::Skip:
                break;
            case TraceKind::Text:
                line.AddText(field.key, value.text != nullptr ? value.text : "");
                break;
            case TraceKind::Secret:
                // The mask does not depend on the value, so neither its length nor whether it was
                // empty shows in the trace.
                line.AddText(field.key, row.mask);
                break;
            case TraceKind::Int:
            case TraceKind::Window:
                // Keeps the low 32 bits, so a window value of 0x100000002 is written as "2".
                line.AddInt(field.key, static_cast<std::int32_t>(value.integer));
                break;
            case TraceKind::Long:
                line.AddLong(field.key, value.integer);
                break;
            case TraceKind::Float:
                line.AddFloat(field.key, value.number);
                break;
            case TraceKind::Raw:
                line.AddRaw(field.key, value.text != nullptr ? value.text : "");
                break;
        }
    }
    return line.Close();
}

const char* TraceResponseName(BoundExport id) {
    return Row(id).responseName;
}

bool TraceMasksResponse(BoundExport id) {
    return Row(id).maskResponse;
}

}  // namespace dorvane::vexa::api
