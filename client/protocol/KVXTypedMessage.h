#pragma once
// Message factories and typed messages. A typed message holds one counted message reference and
// reaches its head (field 0) and body (field 1) by position; one class per message type, so a
// builder cannot hand one type's body to another's code.

#include <cstdint>
#include <utility>

#include "client/foundation/ZqSharedObject.h"
#include "client/protocol/KVXMessage.h"

namespace ZqL::KVX {

// A new message of the message type {kind, 0, index}, or of its lowest registered version above
// 0; empty when the manager has no message type there (a struct registered under that id
// included).
ZqSharedPtrT<KVXMessage> KVXCreateMessage(const KVXFieldTypeManager& manager, std::uint32_t kind,
                                          std::uint32_t index);

template <std::uint32_t Kind, std::uint32_t Index>
struct KVXMessageFactory {
    static ZqSharedPtrT<KVXMessage> Create(const KVXFieldTypeManager& manager) {
        return KVXCreateMessage(manager, Kind, Index);
    }
};

// The head of any message: a struct reference that adds nothing.
class KVXTypedHead : public KVXStructRef {
public:
    KVXTypedHead() = default;
    explicit KVXTypedHead(const KVXStructRef& ref) : KVXStructRef(ref) {}
};

template <std::uint32_t Kind, std::uint32_t Index>
class KVXTypedBody : public KVXStructRef {
public:
    KVXTypedBody() = default;
    explicit KVXTypedBody(const KVXStructRef& ref) : KVXStructRef(ref) {}

    // The answer text of a text answer.
    const char* GetField0Text() const requires(Kind == 17 && Index == 219) { return GetTextAt(0); }
};

template <std::uint32_t Kind, std::uint32_t Index>
class KVXTypedMessage {
public:
    static constexpr std::uint32_t kKind = Kind;
    static constexpr std::uint32_t kIndex = Index;

    KVXTypedMessage() = default;
    // A new message made by the type's factory; empty when the manager lacks the type.
    explicit KVXTypedMessage(const KVXFieldTypeManager& manager)
        : m_message(KVXMessageFactory<Kind, Index>::Create(manager)) {}
    // Wraps a received message of any type, or an empty reference, as it comes.
    explicit KVXTypedMessage(ZqSharedPtrT<KVXMessage> message) : m_message(std::move(message)) {}

    // Both throw KVXInvalidFieldException for an empty message, KVXOutofRangeException when the
    // type has no such field and KVXTypeMismatchException when it is not a struct.
    KVXTypedHead Head() const { return KVXTypedHead(Root().GetStructAt(0)); }
    KVXTypedBody<Kind, Index> Body() const {
        return KVXTypedBody<Kind, Index>(Root().GetStructAt(1));
    }

    const ZqSharedPtrT<KVXMessage>& GetMessage() const { return m_message; }
    explicit operator bool() const { return static_cast<bool>(m_message); }

private:
    KVXStructRef Root() const { return m_message ? m_message->GetRoot() : KVXStructRef(); }

    ZqSharedPtrT<KVXMessage> m_message;
};

// The two answer types: the login answer and every answer whose body text is stored.
using KVXLoginAnswer = KVXTypedMessage<17, 3>;
using KVXTextAnswer = KVXTypedMessage<17, 219>;

}  // namespace ZqL::KVX
