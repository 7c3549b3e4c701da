/*
 * Builds request messages from catalogue rows and hands them to the session context. Both entry
 * points, KVXBuildRequest with an id known at run time and the functions in Requests, end in
 * Build, which checks the arguments, takes a copy of the endpoint values, creates the message and
 * lets FillRequest set its fields before Send. The catalogue file is expanded twice, so the
 * run-time switch and the typed functions come from the same rows. Wrong arguments throw, while a
 * closed link or an unknown message type drops the request silently.
 */
#include "client/protocol/RequestBuilder.h"

#include <stdexcept>

#include "client/protocol/KVXFieldType.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXTypedMessage.h"

namespace ZqL::KVX {

const char* KVXArgValue::Text() const {
    // The four values share one union, so the tag is tested before the read; only the member last
    // stored may be read.
    if (m_type != Type::Text) throw std::invalid_argument("request argument is not a text");
    return m_text;
}

int KVXArgValue::Int() const {
    if (m_type != Type::Int) throw std::invalid_argument("request argument is not an int");
    return m_int;
}

double KVXArgValue::Double() const {
    if (m_type != Type::Double) throw std::invalid_argument("request argument is not a double");
    return m_double;
}

bool KVXArgValue::Flag() const {
    if (m_type != Type::Flag) throw std::invalid_argument("request argument is not a flag");
    return m_flag;
}

void KVXFillRequestHead(const KVXStructRef& head, const KVXRequestHeadValues& values) {
    head.SetTextFieldAt(2, values.accountNumber.c_str());
    head.SetTextFieldAt(5, "");
    head.SetTextFieldAt(1, "");
    head.SetTextFieldAt(3, "");
    head.SetIntFieldAt(4, 0);
    head.SetTextFieldAt(6, values.sessionId.c_str());
}

namespace {

KVXArgValue::Type ValueTypeOf(KVXArgKind kind) {
    switch (kind) {
        case KVXArgKind::Text:
        case KVXArgKind::Secret:
            return KVXArgValue::Type::Text;
        // Int64 arguments travel as int and are widened in SetArg. An Unused argument must still
        // be passed as an int to keep the positions of the others, though its value is ignored.
        case KVXArgKind::Int32:
        case KVXArgKind::Int64:
        case KVXArgKind::Unused:
            return KVXArgValue::Type::Int;
        case KVXArgKind::Double:
            return KVXArgValue::Type::Double;
        case KVXArgKind::Flag:
            return KVXArgValue::Type::Flag;
        case KVXArgKind::EventSink:
        case KVXArgKind::Window:
            break;
    }
    // Reached for EventSink and Window, so a row with such an argument cannot be built here.
    throw std::invalid_argument("request argument of a kind no builder takes");
}

// Runs before the context is asked for anything, so a bad call has no effect. The message counts
// arguments from 1, as write.arg does.
void CheckArgs(const KVXRequestRow& row, std::span<const KVXArgValue> args) {
    if (args.size() != row.args.size()) {
        throw std::invalid_argument(std::string(row.name) + ": wrong number of arguments");
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].GetType() != ValueTypeOf(row.args[i].kind)) {
            throw std::invalid_argument(std::string(row.name) + ": argument " +
                                        std::to_string(i + 1) + " of another type");
        }
    }
}

void SetArg(const KVXStructRef& target, const KVXRequestArg& arg, const KVXArgValue& value) {
    switch (arg.kind) {
        case KVXArgKind::Text:
        case KVXArgKind::Secret:
            target.SetTextFieldAt(arg.field, value.Text());
            break;
        case KVXArgKind::Int32:
            target.SetIntFieldAt(arg.field, value.Int());
            break;
        case KVXArgKind::Int64: {
            // The setter takes an address, so the int is first widened into a local of the exact
            // field type.
            const std::int64_t wide = value.Int();
            target.SetInt64FieldAt(arg.field, &wide);
            break;
        }
        case KVXArgKind::Double: {
            const double real = value.Double();
            target.SetDoubleFieldAt(arg.field, &real);
            break;
        }
        case KVXArgKind::Unused:
        // A flag is never stored itself; it only decides whether a TextIfFlag write takes place.
        case KVXArgKind::Flag:
        case KVXArgKind::EventSink:
        case KVXArgKind::Window:
            break;
    }
}

void FillRequest(const KVXRequestRow& row, const KVXStructRef& head, const KVXStructRef& body,
                 const KVXRequestHeadValues& values, std::span<const KVXArgValue> args) {
    // The common head comes first, then the Tag, the arguments and last the row's writes, so a
    // write to a field already set is applied on top.
    KVXFillRequestHead(head, values);
    head.SetIntFieldAt(0, row.tag);
    for (std::size_t i = 0; i < row.args.size(); ++i) {
        const KVXRequestArg& arg = row.args[i];
        // An argument without a place is not stored directly, but the writes below can still use
        // it by number.
        if (arg.place == KVXFieldPlace::None) continue;
        SetArg(arg.place == KVXFieldPlace::Head ? head : body, arg, args[i]);
    }
    for (const KVXFieldWrite& write : row.writes) {
        const KVXStructRef& target = write.place == KVXFieldPlace::Head ? head : body;
        switch (write.source) {
            case KVXWriteSource::Arg:
                // write.arg counts from 1, so 1 reads args[0]. It has to lie between 1 and the
                // number of arguments.
                target.SetTextFieldAt(write.field, args[write.arg - 1].Text());
                break;
            case KVXWriteSource::Text:
                target.SetTextFieldAt(write.field, write.text);
                break;
            case KVXWriteSource::TextIfFlag:
                // With a false flag the field is left as it was, not set to an empty text.
                if (args[write.arg - 1].Flag()) target.SetTextFieldAt(write.field, write.text);
                break;
        }
    }
}

template <std::uint32_t Kind, std::uint32_t Index>
void Build(KVXRequestContext& context, KVXRequestId id, std::span<const KVXArgValue> args) {
    const KVXRequestRow& row = KVXGetRequestRow(id);
    CheckArgs(row, args);
    // One copy serves both the link test and the head, so the two cannot come from different
    // endpoints.
    const KVXRequestHeadValues values = context.GetRequestHeadValues();
    if (row.rule == KVXRequestRule::WhenLinkOpen && values.linkState != 1) return;

    KVXTypedMessage<Kind, Index> message;
    {
        // The inner block gives up this reference to the manager before the message is filled and
        // sent.
        const ZqSharedPtrT<KVXFieldTypeManager> manager = context.GetFieldTypeManager();
        if (manager) message = KVXTypedMessage<Kind, Index>(*manager);
    }
    // A type the protocol model lacks: the request is dropped, as one the link refuses would be.
    if (!message) return;

    const KVXTypedHead head = message.Head();
    const KVXTypedBody<Kind, Index> body = message.Body();
    FillRequest(row, head, body, values, args);
    context.Send(message.GetMessage());
}

}  // namespace

void KVXBuildRequest(KVXRequestContext& context, KVXRequestId id,
                     std::span<const KVXArgValue> args) {
    switch (id) {
// Each row becomes a case that picks the Build instance for its kind and index at compile time. An
// id outside the catalogue matches no case and falls through to the throw.
#define VEXA_REQUEST(name, kind, index, tag, argList, writes, rule) \
    case KVXRequestId::name:                                        \
        return Build<kind, index>(context, id, args);
#include "client/protocol/RequestCatalogue.def"
    }
    throw std::invalid_argument("unknown request");
}

namespace Requests {
// The arguments convert implicitly to KVXArgValue. The list is a named local because the span only
// points at its elements, which must live until Build returns.
#define VEXA_REQUEST(name, kind, index, tag, argList, writes, rule)                       \
    void name(KVXRequestContext& context VEXA_BUILDER_PARAMS_TAIL(argList)) {             \
        const std::initializer_list<KVXArgValue> values = {VEXA_CALL_ARGS(argList)};      \
        Build<kind, index>(context, KVXRequestId::name, {values.begin(), values.size()}); \
    }
#include "client/protocol/RequestCatalogue.def"
}  // namespace Requests

}  // namespace ZqL::KVX
