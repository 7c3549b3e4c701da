/*
 * Reads and writes fields inside a message's flat block of bytes, and turns a whole message into a
 * frame. A reference pairs a type with an address: a checked access tests the index or name and
 * the field's kind, adds the field's offset to the address, and then copies a value or returns a
 * reference one level deeper. References own nothing, so they are usable only while the message,
 * or the stream element they point at, still exists. The message allocates the block, lets its
 * type create the root value in it, and destroys the field values before the block is freed.
 */
#include "client/protocol/KVXMessage.h"

#include <cstring>
#include <stdexcept>

#include "client/foundation/ZqBuffer.h"
#include "client/protocol/KVXMessageArchive.h"

namespace ZqL::KVX {
namespace {

// Static storage, so the pointer GetTextAt hands out for a null text stays valid.
const char kEmptyText[] = "";

// These exceptions do not derive from std::exception, so a handler for that class misses them;
// KVXMessageException is the common base to catch.
template <typename Exception>
[[noreturn]] void Throw() {
    throw Exception();
}

}  // namespace

// ---- KVXStructRef -----------------------------------------------------------

bool KVXStructRef::Check(std::uint32_t i, int typeIndex, bool checked) const {
    // Comes first because the later tests dereference m_type.
    if (IsEmpty()) {
        if (checked) Throw<KVXInvalidFieldException>();
        return false;
    }
    // Must precede the type lookup, which needs a valid index: with 3 fields, i = 2 passes and i =
    // 3 is out of range.
    if (i >= m_type->GetFieldCount()) {
        if (checked) Throw<KVXOutofRangeException>();
        return false;
    }
    if (m_type->GetFieldTypeIndex(i) != typeIndex) {
        if (checked) Throw<KVXTypeMismatchException>();
        return false;
    }
    return true;
}

bool KVXStructRef::CheckName(const std::string& name, int typeIndex, bool checked,
                             std::uint32_t& i) const {
    if (IsEmpty()) {
        if (checked) Throw<KVXInvalidFieldException>();
        return false;
    }
    // An unknown name is reported in the same way as an index past the end.
    if (!m_type->FindFieldIndex(name, i)) {
        if (checked) Throw<KVXOutofRangeException>();
        return false;
    }
    // The name only yields an index; the field's kind is still to be compared.
    return Check(i, typeIndex, checked);
}

namespace {

// The cast is unchecked, so Check must already have confirmed the index and the kind kKVXStruct.
KVXStructRef StructAt(const KVXStructRef& ref, std::uint32_t i) {
    return KVXStructRef(static_cast<KVXMapFieldType*>(ref.GetType()->GetFieldType(i)),
                        ref.FieldAddress(i));
}

KVXArrayRef ArrayAt(const KVXStructRef& ref, std::uint32_t i) {
    auto* array = static_cast<KVXArrayFieldType*>(ref.GetType()->GetFieldType(i));
    // The reference holds the element type, not the array type, so the field type is dereferenced
    // here and needs the null test; StructAt and StreamAt merely store the pointer.
    return array != nullptr ? KVXArrayRef(array->GetElementType(), ref.FieldAddress(i))
                            : KVXArrayRef();
}

KVXStreamRef StreamAt(const KVXStructRef& ref, std::uint32_t i) {
    return KVXStreamRef(static_cast<KVXStreamFieldType*>(ref.GetType()->GetFieldType(i)),
                        reinterpret_cast<KVXStreamValue*>(ref.FieldAddress(i)));
}

}  // namespace

// The struct, array and stream fields each have four accessors: by index or by name, checked
// (throwing) or found (empty when the field is not there or of another kind).
#define KVX_FIELD_REF_ACCESSORS(Kind, Ref, typeIndex)                             \
    Ref KVXStructRef::Get##Kind##At(std::uint32_t i) const {                      \
        Check(i, typeIndex, true);                                                \
        return Kind##At(*this, i);                                                \
    }                                                                             \
    Ref KVXStructRef::Find##Kind##At(std::uint32_t i) const {                     \
        return Check(i, typeIndex, false) ? Kind##At(*this, i) : Ref();           \
    }                                                                             \
    Ref KVXStructRef::Get##Kind(const std::string& name) const {                  \
        std::uint32_t i = 0;                                                      \
        CheckName(name, typeIndex, true, i);                                      \
        return Kind##At(*this, i);                                                \
    }                                                                             \
    Ref KVXStructRef::Find##Kind(const std::string& name) const {                 \
        std::uint32_t i = 0;                                                      \
        return CheckName(name, typeIndex, false, i) ? Kind##At(*this, i) : Ref(); \
    }

// The Get forms ignore the result of Check and CheckName, which throw rather than return false
// here. Each type index must match the class that StructAt, ArrayAt or StreamAt casts to.
KVX_FIELD_REF_ACCESSORS(Struct, KVXStructRef, kKVXStruct)
KVX_FIELD_REF_ACCESSORS(Array, KVXArrayRef, kKVXArray)
KVX_FIELD_REF_ACCESSORS(Stream, KVXStreamRef, kKVXStream)

#undef KVX_FIELD_REF_ACCESSORS

void KVXStructRef::SetDoubleFieldAt(std::uint32_t i, const double* value) const {
    Check(i, kKVXDouble, true);
    // Copied bytewise because fields are packed and the address may not be aligned for a double;
    // value itself must not be null.
    std::memcpy(FieldAddress(i), value, sizeof(double));
}

void KVXStructRef::SetInt64FieldAt(std::uint32_t i, const std::int64_t* value) const {
    Check(i, kKVXInt64, true);
    std::memcpy(FieldAddress(i), value, sizeof(std::int64_t));
}

void KVXStructRef::SetIntFieldAt(std::uint32_t i, std::int32_t value) const {
    Check(i, kKVXInt, true);
    std::memcpy(FieldAddress(i), &value, sizeof(value));
}

void KVXStructRef::SetTextFieldAt(std::uint32_t i, const char* text) const {
    Check(i, kKVXString, true);
    auto* field = reinterpret_cast<KVXTextField*>(FieldAddress(i));
    const std::size_t n = text != nullptr ? std::strlen(text) : 0;
    // The length word has 31 bits for the length. A text of 0x80000000 characters would otherwise
    // set the top bit and be stored as a not-owned value of length 0.
    if (n > KVXTextField::kMaxLength) throw std::length_error("KVX text too long");
    field->Assign(text, static_cast<std::uint32_t>(n));
}

std::int32_t KVXStructRef::GetInt(const std::string& name) const {
    std::uint32_t i = 0;
    CheckName(name, kKVXInt, true, i);
    std::int32_t value;
    std::memcpy(&value, FieldAddress(i), sizeof(value));
    return value;
}

const char* KVXStructRef::GetTextAt(std::uint32_t i) const {
    Check(i, kKVXString, true);
    const auto* field = reinterpret_cast<const KVXTextField*>(FieldAddress(i));
    // The pointer leads to the field's own characters, so it must not be kept once the field is
    // assigned or cleared.
    return field->text != nullptr ? field->text : kEmptyText;
}

const char* KVXStructRef::GetText(const std::string& name) const {
    std::uint32_t i = 0;
    CheckName(name, kKVXString, true, i);
    return GetTextAt(i);
}

bool KVXStructRef::InitFields() const {
    // All fields are created from this one block over the struct's bytes, in index order. The
    // reference must not be empty, as neither pointer is tested.
    KVXDataBlock block{m_data, m_type->GetSize(), 0};
    for (std::uint32_t i = 0; i < m_type->GetFieldCount(); ++i) {
        const KVXFieldType* field = m_type->GetFieldType(i);
        // Fields created before a failure are not undone here.
        if (field == nullptr || field->CreateValue(&block) == nullptr) return false;
    }
    return true;
}

void KVXStructRef::Destroy() {
    if (m_type == nullptr) return;
    if (m_data != nullptr) m_type->DestroyFields(m_data);
    // Clearing both pointers makes a second Destroy do nothing. Other copies of this reference
    // keep the old address and must no longer be used.
    m_data = nullptr;
    m_type = nullptr;
}

// ---- KVXStreamRef -----------------------------------------------------------

char* KVXStreamRef::Element(const KVXStreamIterator& it, int typeIndex, bool checked) const {
    if (IsEmpty()) {
        if (checked) Throw<KVXInvalidFieldException>();
        return nullptr;
    }
    // An iterator of another stream is refused even if valid there. A default iterator also fails
    // this comparison, since m_value is not null here.
    if (it.stream != m_value || !it.IsValid()) {
        if (checked) Throw<KVXOutofRangeException>();
        return nullptr;
    }
    const KVXFieldType* element = m_type->GetElementType();
    // A missing element type counts as a mismatch.
    if (element == nullptr || element->GetTypeIndex() != typeIndex) {
        if (checked) Throw<KVXTypeMismatchException>();
        return nullptr;
    }
    return it.Address();
}

KVXStreamIterator KVXStreamRef::Begin() const {
    if (IsEmpty()) return {};
    return {0, m_value, m_value->first};
}

KVXStreamIterator KVXStreamRef::Append(std::uint32_t n) {
    if (IsEmpty()) return {};
    KVXFieldType* element = m_type->GetElementType();
    // Handled before the element type is looked at, because no element has to be created.
    if (n == 0) return m_value->Grow(0);
    if (element == nullptr) return {};
    const KVXStreamIterator first = m_value->Grow(n);
    if (first.stream == nullptr) return first;
    KVXStreamIterator it = first;
    for (std::uint32_t k = 0; k < n; ++k, ++it) {
        // Elements may lie in different chunks, so each gets a block of exactly its own size: n =
        // 3 with 12-byte elements makes three 12-byte blocks, not one of 36.
        KVXDataBlock block{it.Address(), m_value->elementSize, 0};
        element->CreateValue(&block);
    }
    return first;
}

void KVXStreamRef::Populate(std::uint32_t n, KVXDataBlock* block) {
    if (n == 0 || IsEmpty()) return;
    if (block == nullptr) {
        Append(n);
        return;
    }
    KVXFieldType* element = m_type->GetElementType();
    if (element == nullptr) return;
    // The product is formed in 64 bits so that it cannot wrap: 0x40000000 elements of 8 bytes give
    // 0x200000000, which is over the limit, whereas 32 bits would leave 0.
    const std::uint64_t bytes = std::uint64_t{n} * m_value->elementSize;
    char* storage = bytes <= KVXTextField::kMaxLength
                        ? block->Allocate(static_cast<std::uint32_t>(bytes))
                        : nullptr;
    // The old elements go with their chunks.
    m_type->DestroyValue(reinterpret_cast<char*>(m_value));
    // The old value is already destroyed at this point, so a failed allocation does not bring its
    // elements back.
    if (storage == nullptr) return;
    // Gives the elements the same zero-filled start that Grow provides.
    std::memset(storage, 0, static_cast<std::size_t>(bytes));
    // Only the chunk record is allocated here; the elements stay in the caller's block, whose
    // memory must remain valid as long as the stream uses it.
    auto* chunk = new (new char[sizeof(KVXStreamChunk)]) KVXStreamChunk{nullptr, 0, storage};
    m_value->first = m_value->current = chunk;
    // The header must be complete before the loop below, which relies on the iterator's validity
    // to stop after n elements.
    m_value->count = m_value->capacity = n;
    for (KVXStreamIterator it{0, m_value, chunk}; it.IsValid(); ++it) {
        KVXDataBlock elementBlock{it.Address(), m_value->elementSize, 0};
        element->CreateValue(&elementBlock);
    }
}

KVXArrayRef KVXStreamRef::GetArrayAt(const KVXStreamIterator& it) const {
    char* address = Element(it, kKVXArray, true);
    // Element has thrown unless the element kind is kKVXArray, so the cast holds and the address
    // is not null.
    return KVXArrayRef(static_cast<KVXArrayFieldType*>(m_type->GetElementType())->GetElementType(),
                       address);
}

KVXArrayRef KVXStreamRef::FindArrayAt(const KVXStreamIterator& it) const {
    char* address = Element(it, kKVXArray, false);
    // Must return before the type is used, since m_type may be null for an empty reference.
    if (address == nullptr) return {};
    return KVXArrayRef(static_cast<KVXArrayFieldType*>(m_type->GetElementType())->GetElementType(),
                       address);
}

KVXStructRef KVXStreamRef::GetStructAt(const KVXStreamIterator& it) const {
    char* address = Element(it, kKVXStruct, true);
    return KVXStructRef(static_cast<KVXMapFieldType*>(m_type->GetElementType()), address);
}

KVXStructRef KVXStreamRef::FindStructAt(const KVXStreamIterator& it) const {
    char* address = Element(it, kKVXStruct, false);
    if (address == nullptr) return {};
    return KVXStructRef(static_cast<KVXMapFieldType*>(m_type->GetElementType()), address);
}

KVXStreamRef KVXStreamRef::GetStreamAt(const KVXStreamIterator& it) const {
    char* address = Element(it, kKVXStream, true);
    // The element's bytes are themselves a stream header, so nested streams are reached without
    // copying.
    return KVXStreamRef(static_cast<KVXStreamFieldType*>(m_type->GetElementType()),
                        reinterpret_cast<KVXStreamValue*>(address));
}

KVXStreamRef KVXStreamRef::FindStreamAt(const KVXStreamIterator& it) const {
    char* address = Element(it, kKVXStream, false);
    if (address == nullptr) return {};
    return KVXStreamRef(static_cast<KVXStreamFieldType*>(m_type->GetElementType()),
                        reinterpret_cast<KVXStreamValue*>(address));
}

// ---- KVXMessage ----------------------------------------------------------------

KVXMessage::KVXMessage(KVXMessageType* type) : m_type(type) {
    const std::uint32_t size = type->GetSize();
    // Zero-filled, so that a field nothing sets never sends heap bytes to the peer.
    m_storage = std::make_unique<char[]>(size);
    m_block.base = m_storage.get();
    m_block.capacity = size;
    // The root takes its bytes from m_block. If creation returns null the root is empty, and
    // GetHead then throws KVXInvalidFieldException. The type is not owned and must outlive the
    // message, as the destructor uses it.
    m_root = KVXStructRef(type, type->CreateValue(&m_block));
}

KVXMessage::~KVXMessage() {
    // Runs while m_storage is still alive, since members are released after this body; the field
    // values lie in that storage.
    m_root.Destroy();
}

char* KVXMessage::GetBodyAddress() const {
    // FieldAddress makes no checks, so both the existence of field 1 and the root's address are
    // tested here.
    if (m_type->GetFieldCount() < 2 || m_root.GetData() == nullptr) return nullptr;
    return m_root.FieldAddress(1);
}

namespace {

template <typename Container>
bool SerializeMessage(const KVXMessage& message, Container& target) {
    // The archive keeps no mutable state, so one instance serves every caller.
    static KVXBinaryMessageArchive archive;
    // Destroyed after the result is computed; a writer that failed then cuts the target back, so a
    // vector that held 100 bytes holds 100 again.
    KVXBufferWriterT<Container> writer(&target);
    // False also for a message that cannot be framed (nothing is written then).
    return archive.EncodeFrame(message, &writer) && writer.IsOk();
}

}  // namespace

// Both overloads rely on writer instantiations the archive header declares extern; another
// container type would need its own.
bool KVXMessage::SerializeTo(std::vector<char>& bytes) const {
    return SerializeMessage(*this, bytes);
}

bool KVXMessage::SerializeTo(ZqDynBuffer& buffer) const {
    return SerializeMessage(*this, buffer);
}

}  // namespace ZqL::KVX
