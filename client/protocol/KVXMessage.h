#pragma once
// Messages (one flat block per message), the non-owning references through
// which fields are set and read, and the field exceptions.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/ZqSharedObject.h"
#include "client/protocol/KVXFieldType.h"

namespace ZqL {
class ZqDynBuffer;
}

namespace ZqL::KVX {

// Misuse of a field. Checked in this order: empty reference, missing field,
// field of another type.
class KVXMessageException {
public:
    virtual ~KVXMessageException() = default;
    virtual const char* Reason() const = 0;
};

class KVXInvalidFieldException final : public KVXMessageException {
public:
    const char* Reason() const override { return "invalid field"; }
};

class KVXOutofRangeException final : public KVXMessageException {
public:
    const char* Reason() const override { return "out of range"; }
};

class KVXTypeMismatchException final : public KVXMessageException {
public:
    const char* Reason() const override { return "type mismatch"; }
};

// An array value: element type and the address of its 32-bit count.
class KVXArrayRef {
public:
    KVXArrayRef() = default;
    KVXArrayRef(KVXFieldType* elementType, char* data) : m_elementType(elementType), m_data(data) {}

    bool IsEmpty() const { return m_elementType == nullptr || m_data == nullptr; }
    KVXFieldType* GetElementType() const { return m_elementType; }
    char* GetData() const { return m_data; }

private:
    KVXFieldType* m_elementType = nullptr;
    char* m_data = nullptr;
};

class KVXStructRef;

// A stream value and its element type.
class KVXStreamRef {
public:
    KVXStreamRef() = default;
    KVXStreamRef(KVXStreamFieldType* type, KVXStreamValue* value) : m_type(type), m_value(value) {}

    bool IsEmpty() const { return m_type == nullptr || m_value == nullptr; }
    KVXStreamFieldType* GetType() const { return m_type; }
    KVXStreamValue* GetValue() const { return m_value; }

    KVXStreamIterator Begin() const;
    // n new elements, each created in place; the iterator is at the first of
    // them (n = 0: at the current count). Invalid when nothing could be made.
    KVXStreamIterator Append(std::uint32_t n);
    // n new elements; with a block, the stream's storage is replaced by n
    // elements taken from that block.
    void Populate(std::uint32_t n, KVXDataBlock* block);

    KVXArrayRef GetArrayAt(const KVXStreamIterator& it) const;
    KVXArrayRef FindArrayAt(const KVXStreamIterator& it) const;
    KVXStructRef GetStructAt(const KVXStreamIterator& it) const;
    KVXStructRef FindStructAt(const KVXStreamIterator& it) const;
    KVXStreamRef GetStreamAt(const KVXStreamIterator& it) const;
    KVXStreamRef FindStreamAt(const KVXStreamIterator& it) const;

private:
    // The element's address after the three checks; throws when `checked`.
    char* Element(const KVXStreamIterator& it, int typeIndex, bool checked) const;

    KVXStreamFieldType* m_type = nullptr;
    KVXStreamValue* m_value = nullptr;
};

// A struct value: its type and the address of its first field.
class KVXStructRef {
public:
    KVXStructRef() = default;
    KVXStructRef(KVXMapFieldType* type, char* data) : m_type(type), m_data(data) {}

    bool IsEmpty() const { return m_type == nullptr || m_data == nullptr; }
    KVXMapFieldType* GetType() const { return m_type; }
    char* GetData() const { return m_data; }

    KVXStructRef GetStructAt(std::uint32_t i) const;
    KVXStructRef FindStructAt(std::uint32_t i) const;
    KVXStructRef GetStruct(const std::string& name) const;
    KVXStructRef FindStruct(const std::string& name) const;
    KVXArrayRef GetArrayAt(std::uint32_t i) const;
    KVXArrayRef FindArrayAt(std::uint32_t i) const;
    KVXArrayRef GetArray(const std::string& name) const;
    KVXArrayRef FindArray(const std::string& name) const;
    KVXStreamRef GetStreamAt(std::uint32_t i) const;
    KVXStreamRef FindStreamAt(std::uint32_t i) const;
    KVXStreamRef GetStream(const std::string& name) const;
    KVXStreamRef FindStream(const std::string& name) const;

    void SetDoubleFieldAt(std::uint32_t i, const double* value) const;
    void SetInt64FieldAt(std::uint32_t i, const std::int64_t* value) const;
    void SetIntFieldAt(std::uint32_t i, std::int32_t value) const;
    // A null text counts as empty.
    void SetTextFieldAt(std::uint32_t i, const char* text) const;
    std::int32_t GetInt(const std::string& name) const;
    // The text, or an empty text when the value is empty.
    const char* GetTextAt(std::uint32_t i) const;
    const char* GetText(const std::string& name) const;

    // data + offset of field i, without checks.
    char* FieldAddress(std::uint32_t i) const { return m_data + m_type->GetFieldOffset(i); }
    // Creates every field value in place; false at the first that fails.
    bool InitFields() const;
    // Destroys every field value; the reference is empty afterwards. Types are
    // never released here: each has an owner (its protocol, the manager, the struct
    // that adopted it, or whoever made a transient one).
    void Destroy();

private:
    // Field i's index after the three checks; throws, or returns false when not `checked`.
    bool Check(std::uint32_t i, int typeIndex, bool checked) const;
    bool CheckName(const std::string& name, int typeIndex, bool checked, std::uint32_t& i) const;

    KVXMapFieldType* m_type = nullptr;
    char* m_data = nullptr;
};

// One value of a message type, in one zero-filled block: field 0 of the root
// is the head struct, field 1 the body struct.
class KVXMessage : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    explicit KVXMessage(KVXMessageType* type);
    ~KVXMessage() override;

    KVXMessageType* GetType() const { return m_type; }
    const KVXStructRef& GetRoot() const { return m_root; }
    KVXStructRef GetHead() const { return m_root.GetStructAt(0); }
    KVXStructRef FindHead() const { return m_root.FindStructAt(0); }
    // Null when the type has no field 1.
    char* GetBodyAddress() const;
    void GetBodyAddress(char*& address) const { address = GetBodyAddress(); }
    KVXFieldType* GetBodyType() const { return m_type->GetBodyType(); }

    // Appends the message as one frame; a failed write leaves the container as it was.
    bool SerializeTo(std::vector<char>& bytes) const;
    bool SerializeTo(ZqDynBuffer& buffer) const;

private:
    KVXMessageType* m_type;
    std::unique_ptr<char[]> m_storage;  // the block's bytes
    KVXDataBlock m_block;
    KVXStructRef m_root;
};

}  // namespace ZqL::KVX
