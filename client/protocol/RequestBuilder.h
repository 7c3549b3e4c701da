#pragma once
// The request builders: one function per catalogue row that makes the row's message, fills the
// common head, the Tag and the row's fields from its arguments, and hands the message to the
// context for sending. A builder returns nothing and waits for nothing.
//
// The session's work thread implements KVXRequestContext and declares its own builder methods by
// expanding the catalogue:
//
//   #define VEXA_REQUEST(name, kind, index, tag, args, writes, rule)  (continued:)
//       void name(VEXA_BUILDER_PARAMS(args)) {
//           ZqL::KVX::Requests::name(*this VEXA_CALL_ARGS_TAIL(args));
//       }
//   #include "client/protocol/RequestCatalogue.def"

#include <cstdint>
#include <span>
#include <string>

#include "client/foundation/ZqSharedObject.h"
#include "client/protocol/RequestCatalogue.h"

namespace ZqL::KVX {

class KVXFieldTypeManager;
class KVXMessage;
class KVXStructRef;

// The current endpoint's values as one consistent copy: the link state and the texts that
// every request head carries. A default value stands for "no endpoint".
struct KVXRequestHeadValues {
    int linkState = 0;
    std::string accountNumber;
    std::string sessionId;
};

// What a builder needs from the session.
class KVXRequestContext {
public:
    // A counted reference to the protocol model; an empty one drops the request.
    virtual ZqSharedPtrT<KVXFieldTypeManager> GetFieldTypeManager() = 0;
    // Copies taken so that the endpoint may be replaced or changed meanwhile without harm.
    virtual KVXRequestHeadValues GetRequestHeadValues() = 0;
    // Takes a finished message; the builder learns nothing of the outcome.
    virtual void Send(ZqSharedPtrT<KVXMessage> message) = 0;

protected:
    ~KVXRequestContext() = default;
};

// Head fields 1 to 6 of a new request: 2 the account number, 5, 1 and 3 empty texts, 4 the
// int32 0 and 6 the session id. Field 0 (the Tag) is not touched.
void KVXFillRequestHead(const KVXStructRef& head, const KVXRequestHeadValues& values);

// One argument value of a builder call, tagged with what it holds.
class KVXArgValue {
public:
    enum class Type : std::uint8_t { Text, Int, Double, Flag };

    constexpr KVXArgValue(const char* text) : m_type(Type::Text), m_text(text) {}  // NOLINT
    constexpr KVXArgValue(int number) : m_type(Type::Int), m_int(number) {}        // NOLINT
    constexpr KVXArgValue(double real) : m_type(Type::Double), m_double(real) {}   // NOLINT
    constexpr KVXArgValue(bool flag) : m_type(Type::Flag), m_flag(flag) {}         // NOLINT

    Type GetType() const { return m_type; }
    // Each throws std::invalid_argument when the value holds another type.
    const char* Text() const;
    int Int() const;
    double Double() const;
    bool Flag() const;

private:
    Type m_type;
    union {
        const char* m_text;
        int m_int;
        double m_double;
        bool m_flag;
    };
};

// Builds and sends the request of `id` from argument values of the row's types, in order.
// Throws std::invalid_argument when their number or types do not match the row. The typed
// builders below come to the same thing.
void KVXBuildRequest(KVXRequestContext& context, KVXRequestId id,
                     std::span<const KVXArgValue> args);

// The builders, one per catalogue row. A message type missing from the protocol model drops
// the request; a field of another type or missing from the model raises the KVX exception of
// the setter, and nothing is sent.
namespace Requests {
#define VEXA_REQUEST(name, kind, index, tag, args, writes, rule) \
    void name(KVXRequestContext& context VEXA_BUILDER_PARAMS_TAIL(args));
#include "client/protocol/RequestCatalogue.def"
}  // namespace Requests

}  // namespace ZqL::KVX
