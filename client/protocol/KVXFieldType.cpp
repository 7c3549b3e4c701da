/*
 * Describes typed values laid out in flat memory: a type creates, clears, measures and prints a
 * value at a given address, and structs and messages place their fields one after another at fixed
 * offsets. Protocols own their types by index and version, and the manager routes a type id either
 * to its built-in table or to a protocol. A type must be complete before it becomes a field of
 * another, because DefineField reads its size, nesting and node count once and never again.
 * DestroyValue deals with what a value holds, while the memory of the value itself belongs to the
 * block it was allocated from.
 */
#include "client/protocol/KVXFieldType.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "client/foundation/ZqStringUtil.h"
#include "client/protocol/KVXMessage.h"
#include "client/protocol/KVXProtocolLoader.h"

namespace ZqL::KVX {
namespace {

// Dump names by the low four bits of a type index.
constexpr const char* kDumpNames[16] = {
    "bool",    "char",  "short", "int32", "int64",  "float",   "double", "string",
    "ustring", "bytes", "array", "map",   "stream", "message", "",       "",
};

// Appends nothing for a null type, so a stream without an element type can still be dumped.
void AppendTypeId(const KVXFieldType* type, std::string& text) {
    if (type != nullptr) type->GetTypeID().ToString(text);
}

// Nesting levels of a value of the type: structs and streams add one.
std::uint32_t Nesting(const KVXFieldType* type) {
    switch (type->GetTypeIndex()) {
        case kKVXStruct:
        case kKVXMessage:
            // A struct of plain scalars has nesting 1, a stream of such structs 1 + 1 = 2, and a
            // struct holding that stream 3.
            return static_cast<const KVXMapFieldType*>(type)->GetNesting();
        case kKVXStream: {
            const KVXFieldType* element =
                static_cast<const KVXStreamFieldType*>(type)->GetElementType();
            return 1 + (element != nullptr ? Nesting(element) : 0);
        }
        default:
            // Arrays land here too: SetElementType admits only scalar elements, so an array cannot
            // deepen a value.
            return 0;
    }
}

// Counts fields embedded in place. A stream gives 0 whatever its element type is, because its
// elements are not part of the enclosing value.
std::uint32_t Nodes(const KVXFieldType* type) {
    const int index = type->GetTypeIndex();
    return index == kKVXStruct || index == kKVXMessage
               ? static_cast<const KVXMapFieldType*>(type)->GetNodeCount()
               : 0;
}

}  // namespace

// ---- KVXFieldTypeID ---------------------------------------------------------

void KVXFieldTypeID::ToString(std::string& text) const {
    // The mask keeps any index inside the table: 17 & 15 is 1, "char". The name is used only for
    // built-in and transient ids.
    const char* name = kDumpNames[index & 15];
    const int v = static_cast<int>(version);
    const int i = static_cast<int>(index);
    if (kind == kKVXBuiltinKind) {
        ZqAppendFormat(text, "b.%s.%d", name, v);
    } else if (kind == kKVXTransientKind) {
        ZqAppendFormat(text, "t.%s.%d", name, v);
    } else if ((kind >= 2 && kind <= 1001) || (kind >= 1003 && kind <= 2002)) {
        // Kind 5, index 3, version 2 prints as "5.3.2": the index comes before the version, the
        // reverse of the constructor's argument order.
        ZqAppendFormat(text, "%d.%d.%d", static_cast<int>(kind), i, v);
    } else {
        ZqAppendFormat(text, "?.%d.%d", i, v);
    }
}

// Default for types without a text form: in a struct's dump nothing then follows the field's
// equals sign.
void KVXFieldType::Dump(const char*, std::string&) const {}

// ---- texts and bytes --------------------------------------------------------

template <typename Field, int N>
char* KVXStringFieldTypeT<Field, N>::CreateValue(KVXDataBlock* block) const {
    // A missing or exhausted block gives null. All zero bytes are the empty text, and
    // KVXMapFieldType::CreateValue relies on that when it zeroes its text fields without calling
    // this.
    char* value = block ? block->Allocate(sizeof(Field)) : nullptr;
    if (value != nullptr) std::memset(value, 0, sizeof(Field));
    return value;
}

template <typename Field, int N>
void KVXStringFieldTypeT<Field, N>::DestroyValue(char* value) const {
    reinterpret_cast<Field*>(value)->Clear();
}

template <typename Field, int N>
std::uint32_t KVXStringFieldTypeT<Field, N>::GetDynamicSize(const char* value) const {
    const auto* field = reinterpret_cast<const Field*>(value);
    // One extra character is counted even for an empty text: length 5 with 2-byte characters gives
    // (5 + 1) * 2 = 12.
    return static_cast<std::uint32_t>((std::uint64_t{field->Length()} + 1) *
                                      sizeof(typename Field::CharType));
}

// The member templates are defined in this file, so other files can link only against the
// instantiations named here.
template class KVXStringFieldTypeT<KVXTextField, kKVXString>;
template class KVXStringFieldTypeT<KVXWTextField, kKVXWString>;

char* KVXBytesFieldType::CreateValue(KVXDataBlock* block) const {
    char* value = block ? block->Allocate(sizeof(KVXBytesField)) : nullptr;
    if (value != nullptr) std::memset(value, 0, sizeof(KVXBytesField));
    return value;
}

void KVXBytesFieldType::DestroyValue(char* value) const {
    reinterpret_cast<KVXBytesField*>(value)->Clear();
}

std::uint32_t KVXBytesFieldType::GetDynamicSize(const char* value) const {
    // Unlike a text, no extra unit is counted: empty bytes add 0.
    return reinterpret_cast<const KVXBytesField*>(value)->Length();
}

// ---- arrays -------------------------------------------------------------------

char* KVXArrayFieldType::CreateValue(KVXDataBlock* block) const {
    const std::uint32_t size = GetSize();
    char* value = block ? block->Allocate(size) : nullptr;
    if (value != nullptr) {
        std::memset(value, 0, size);
        // The count comes from the type and leads the value, so zeroed memory alone would read as
        // an array of 0 elements. This is why AddSpan marks structs with arrays as needing
        // creation.
        std::memcpy(value, &m_count, sizeof(m_count));
    }
    return value;
}

bool KVXArrayFieldType::IsDynamic() const {
    return m_element != nullptr && m_element->IsDynamic();
}

// A 4-byte count followed by the elements: ten elements of 4 bytes take 4 + 40 = 44. Without an
// element type only the count remains.
std::uint32_t KVXArrayFieldType::GetSize() const {
    return static_cast<std::uint32_t>(
        sizeof(std::uint32_t) + std::uint64_t{m_count} * (m_element ? m_element->GetSize() : 0));
}

// Call this before the array becomes a field, since the struct fixes the offsets that follow from
// the size at that moment. A refused element or count is ignored silently, and the previous pair
// stays in force.
void KVXArrayFieldType::SetElementType(KVXFieldType* element, std::uint32_t count) {
    if (element == nullptr) return;
    const int index = element->GetTypeIndex();
    if (index < kKVXBool || index > kKVXDouble) return;
    // Guarantees that the cast in GetSize loses nothing. With 8-byte elements, 536870911 still
    // fits (4294967292 bytes), while 536870912 would need 4294967300 and is refused.
    if (sizeof(std::uint32_t) + std::uint64_t{count} * element->GetSize() >
        std::numeric_limits<std::uint32_t>::max()) {
        return;
    }
    m_element = element;
    m_count = count;
}

// ---- structs and messages ---------------------------------------------------

char* KVXMapFieldType::CreateValue(KVXDataBlock* block) const {
    char* value = block ? block->Allocate(m_size) : nullptr;
    if (value == nullptr) return nullptr;
    // Scalars and texts are created as zero bytes; only the fields whose empty
    // value is something else need their own creation.
    std::memset(value, 0, m_size);
    if (!m_needsInit) return value;
    for (const KVXFieldSpan& span : m_spans) {
        // Scalar runs are finished by the zeroing above. Text and bytes spans do pass on to their
        // own creation, which merely zeroes them a second time.
        if (span.typeIndex == KVXFieldSpan::kScalarRun) continue;
        // Each field takes exactly its size, so it lands at its offset.
        KVXDataBlock field{value + span.offset, span.size, 0};
        m_types[span.field]->CreateValue(&field);
    }
    return value;
}

// Reads the field back from m_types and m_offsets, so those must be filled first. Fields have to
// be added in index order, because a scalar extends the last span only by its size and relies on
// starting where that span ends.
void KVXMapFieldType::AddSpan(std::uint32_t field) {
    const KVXFieldType* type = m_types[field];
    const int index = type->GetTypeIndex();
    const std::uint32_t offset = m_offsets[field];
    const std::uint32_t size = type->GetSize();
    if (index >= kKVXBool && index <= kKVXDouble) {
        if (!m_spans.empty() && m_spans.back().typeIndex == KVXFieldSpan::kScalarRun) {
            // Scalars of 4 and 8 bytes at offsets 0 and 4 become one run of 12 bytes; `field`
            // keeps the index of the first. A text after them starts a new span at 12.
            m_spans.back().size += size;
        } else {
            m_spans.push_back({offset, size, field, KVXFieldSpan::kScalarRun});
        }
        return;
    }
    m_spans.push_back({offset, size, field, index});
    // These are the types whose empty value is not all zeros: an array stores its count, a stream
    // its element size, and a struct inherits the need from its own fields.
    if (index == kKVXArray || index == kKVXStream ||
        ((index == kKVXStruct || index == kKVXMessage) &&
         static_cast<const KVXMapFieldType*>(type)->m_needsInit)) {
        m_needsInit = true;
    }
}

void KVXMapFieldType::DestroyValue(char* value) const {
    DestroyFields(value);
}

void KVXMapFieldType::DestroyFields(char* value) const {
    // Scalars own nothing: only the other fields are destroyed.
    for (const KVXFieldSpan& span : m_spans) {
        if (span.typeIndex != KVXFieldSpan::kScalarRun) {
            m_types[span.field]->DestroyValue(value + span.offset);
        }
    }
}

// Measures only what the fields hold outside the struct; the m_size bytes of the struct itself are
// not included.
std::uint32_t KVXMapFieldType::GetDynamicSize(const char* value) const {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < m_types.size(); ++i) {
        total += m_types[i]->GetDynamicSize(value + m_offsets[i]);
    }
    return static_cast<std::uint32_t>(total);
}

void KVXMapFieldType::Dump(const char* value, std::string& text) const {
    GetTypeID().ToString(text);
    text += " map = {\n";
    for (std::uint32_t i = 0; i < GetFieldCount(); ++i) {
        text += "\t\t[";
        AppendTypeId(m_types[i], text);
        // A built-in int32 field "level" at index 0 is introduced as "[b.int32.0] level@0 = ".
        ZqAppendFormat(text, "] %s@%d = ", m_names[i].c_str(), static_cast<int>(i));
        m_types[i]->Dump(value + m_offsets[i], text);
        text += ", \n";
    }
    text += "}\n";
}

// On failure `index` is left untouched.
bool KVXMapFieldType::FindFieldIndex(const std::string& name, std::uint32_t& index) const {
    const auto it = m_indexByName.find(name);
    if (it == m_indexByName.end() || it->second >= m_types.size()) return false;
    index = it->second;
    return true;
}

// Appends one field. All checks come before the first change, so a refused field leaves the type
// as it was. The type is not owned through this overload and has to outlive the struct.
bool KVXMapFieldType::DefineField(KVXFieldType* type, std::uint32_t index,
                                  const std::string& name) {
    // The index must equal the current field count, so fields arrive in order without gaps, and a
    // name can be used once.
    if (type == nullptr || index != m_types.size() || m_indexByName.count(name) != 0) return false;
    // Sums are taken in 64 bits, so a total beyond 32 bits cannot wrap and slip under the limits.
    const std::uint64_t size = std::uint64_t{m_size} + type->GetSize();
    // The field itself is one node plus those inside it: embedding a struct of three scalars adds
    // 1 + 3 = 4.
    const std::uint64_t nodes = std::uint64_t{m_nodes} + 1 + Nodes(type);
    const std::uint32_t nesting = std::max(m_nesting, 1 + Nesting(type));
    if (size > kKVXMaxValueSize || nodes > kKVXMaxValueNodes || nesting > kKVXMaxNesting) {
        return false;
    }
    m_nodes = static_cast<std::uint32_t>(nodes);
    m_nesting = nesting;
    if (!m_dynamic) m_dynamic = type->IsDynamic();
    // The old size is the new field's offset, with no padding: fields of 1 and 4 bytes sit at 0
    // and 1 and make a size of 5. Code reading a field through its offset cannot assume natural
    // alignment.
    m_offsets.push_back(m_size);
    m_size += type->GetSize();
    m_names.push_back(name);
    m_types.push_back(type);
    m_typeIndexes.push_back(type->GetTypeIndex());
    m_indexByName.emplace(name, index);
    // Comes last because AddSpan looks up the type and offset just stored.
    AddSpan(index);
    return true;
}

// Takes ownership only on success, keeping the type in m_owned for as long as the struct's raw
// pointer to it is needed. On failure the type is destroyed when the call returns.
bool KVXMapFieldType::DefineField(std::unique_ptr<KVXFieldType> type, std::uint32_t index,
                                  const std::string& name) {
    if (!DefineField(type.get(), index, name)) return false;
    m_owned.push_back(std::move(type));
    return true;
}

// Built-in types belong to the manager and are shared by all structs, so nothing is stored in
// m_owned. Without a manager the field is refused.
bool KVXMapFieldType::AddBuiltinField(int typeIndex, std::uint32_t index, const std::string& name) {
    KVXFieldTypeManager* manager = GetManager();
    return manager != nullptr && DefineField(manager->GetBuiltinType(typeIndex), index, name);
}

// This and the helpers below only choose the built-in index; the order and name rules of
// DefineField apply to each of them.
bool KVXMapFieldType::AddBoolField(std::uint32_t i, const std::string& n) {
    return AddBuiltinField(kKVXBool, i, n);
}
bool KVXMapFieldType::AddCharField(std::uint32_t i, const std::string& n) {
    return AddBuiltinField(kKVXChar, i, n);
}
bool KVXMapFieldType::AddShortField(std::uint32_t i, const std::string& n) {
    return AddBuiltinField(kKVXShort, i, n);
}
bool KVXMapFieldType::AddIntField(std::uint32_t i, const std::string& n) {
    return AddBuiltinField(kKVXInt, i, n);
}
bool KVXMapFieldType::AddInt64Field(std::uint32_t i, const std::string& n) {
    return AddBuiltinField(kKVXInt64, i, n);
}
bool KVXMapFieldType::AddFloatField(std::uint32_t i, const std::string& n) {
    return AddBuiltinField(kKVXFloat, i, n);
}
bool KVXMapFieldType::AddDoubleField(std::uint32_t i, const std::string& n) {
    return AddBuiltinField(kKVXDouble, i, n);
}
bool KVXMapFieldType::AddStringField(std::uint32_t i, const std::string& n) {
    return AddBuiltinField(kKVXString, i, n);
}
bool KVXMapFieldType::AddWStringField(std::uint32_t i, const std::string& n) {
    return AddBuiltinField(kKVXWString, i, n);
}
bool KVXMapFieldType::AddBytesField(std::uint32_t i, const std::string& n) {
    return AddBuiltinField(kKVXBytes, i, n);
}

bool KVXMapFieldType::SetFieldType(std::uint32_t i, KVXFieldType* type) {
    // Offsets, nesting and node count are not recomputed, so only a type of
    // the same size and no larger value shape may take the slot.
    if (i >= m_types.size() || type == nullptr || type->GetSize() != m_types[i]->GetSize() ||
        Nodes(type) != Nodes(m_types[i]) || Nesting(type) > Nesting(m_types[i])) {
        return false;
    }
    // The new type is not owned here. A replaced type that sits in m_owned stays alive with the
    // struct.
    m_types[i] = type;
    m_typeIndexes[i] = type->GetTypeIndex();
    if (!m_dynamic) m_dynamic = type->IsDynamic();
    // Rebuilt from the start because one swap can split or join scalar runs: if the middle of
    // three 4-byte scalars becomes an array of count 0, also 4 bytes, the single run of 12 turns
    // into three spans.
    m_spans.clear();
    m_needsInit = false;
    for (std::uint32_t f = 0; f < m_types.size(); ++f) AddSpan(f);
    return true;
}

void KVXMessageType::DumpMessage(KVXMessage* message, std::string& text) const {
    text += "message::";
    if (message != nullptr) Dump(message->GetRoot().GetData(), text);
}

// For a message without fields: if the head is refused the count stays 0, so the body at index 1
// is refused as well. If only the body is refused, the head remains defined.
bool KVXMessageType::SetHeadBody(KVXMapFieldType* head, KVXMapFieldType* body) {
    const bool headOk = DefineField(head, 0, "head");
    const bool bodyOk = DefineField(body, 1, "body");
    return headOk && bodyOk;
}

// Only plain structs qualify; a head or body that is itself a message type gives false.
bool KVXMessageType::HasStructHeadBody() const {
    const KVXFieldType* head = GetHeadType();
    const KVXFieldType* body = GetBodyType();
    return head != nullptr && body != nullptr && head->GetTypeIndex() == kKVXStruct &&
           body->GetTypeIndex() == kKVXStruct;
}

ZqSharedPtrT<KVXMessage> KVXMessageType::CreateMessage() {
    return ZqSharedPtrT<KVXMessage>(new KVXMessage(this));
}

// ---- streams ------------------------------------------------------------------

char* KVXStreamFieldType::CreateValue(KVXDataBlock* block) const {
    char* value = block ? block->Allocate(sizeof(KVXStreamValue)) : nullptr;
    if (value == nullptr) return nullptr;
    auto* stream = reinterpret_cast<KVXStreamValue*>(value);
    stream->first = nullptr;
    stream->current = nullptr;
    // Copied from the type when the value is created, so an element type has to be set before
    // that. Without one the size is 0.
    stream->elementSize = m_element ? m_element->GetSize() : 0;
    stream->count = 0;
    stream->capacity = 0;
    return value;
}

void KVXStreamFieldType::DestroyValue(char* value) const {
    auto* stream = reinterpret_cast<KVXStreamValue*>(value);
    // The elements live inside the chunks, so each must be destroyed before ReleaseChunks takes
    // their memory away.
    if (m_element != nullptr) {
        for (KVXStreamIterator it{0, stream, stream->first}; it.IsValid(); ++it) {
            m_element->DestroyValue(it.Address());
        }
    }
    stream->ReleaseChunks();
}

std::uint32_t KVXStreamFieldType::GetDynamicSize(const char* value) const {
    auto* stream = reinterpret_cast<KVXStreamValue*>(const_cast<char*>(value));
    // The elements themselves lie outside the stream value and count in full. Three 12-byte
    // elements, each with one narrow text of length 5, 0 and 2, give 36 + 6 + 1 + 3 = 46.
    std::uint64_t total = std::uint64_t{stream->count} * stream->elementSize;
    // Elements that hold nothing outside themselves need no walk; the product above is already the
    // total.
    if (m_element != nullptr && m_element->IsDynamic()) {
        for (KVXStreamIterator it{0, stream, stream->first}; it.IsValid(); ++it) {
            total += m_element->GetDynamicSize(it.Address());
        }
    }
    return static_cast<std::uint32_t>(total);
}

void KVXStreamFieldType::Dump(const char* value, std::string& text) const {
    auto* stream = reinterpret_cast<KVXStreamValue*>(const_cast<char*>(value));
    GetTypeID().ToString(text);
    text += " stream ";
    AppendTypeId(m_element, text);
    text += " = {\n";
    if (m_element != nullptr) {
        for (KVXStreamIterator it{0, stream, stream->first}; it.IsValid(); ++it) {
            ZqAppendFormat(text, "\t\t@%d ", static_cast<int>(it.index));
            m_element->Dump(it.Address(), text);
            text += "\n";
        }
    }
    text += "}\n";
}

// ---- protocols ------------------------------------------------------------------

KVXFieldType* KVXProtocol::FindType(const KVXFieldTypeID& id, bool allowNewer) const {
    if (id.kind != static_cast<std::uint32_t>(m_id)) return nullptr;
    const auto byIndex = m_types.find(static_cast<int>(id.index));
    if (byIndex == m_types.end()) return nullptr;
    const auto& versions = byIndex->second;
    const int version = static_cast<int>(id.version);
    // With versions 1, 3 and 5 registered, asking for 2 finds 3 when newer ones are allowed and
    // nothing otherwise. Asking for 6 fails either way, as an older version is never substituted.
    const auto it = allowNewer ? versions.lower_bound(version) : versions.find(version);
    return it == versions.end() ? nullptr : it->second.get();
}

// Takes the type in every case: one of another protocol, or one whose index and version are
// already taken, is destroyed on return and the registered type stays.
bool KVXProtocol::RegisterType(std::unique_ptr<KVXFieldType> type) {
    if (type == nullptr) return false;
    const KVXFieldTypeID id = type->GetTypeID();
    if (id.kind != static_cast<std::uint32_t>(m_id)) return false;
    auto& versions = m_types[static_cast<int>(id.index)];
    return versions.try_emplace(static_cast<int>(id.version), std::move(type)).second;
}

template <typename T, typename... Args>
T* KVXProtocol::Create(int index, int version, Args&&... args) {
    // The id constructor takes the version before the index, the reverse of this function's
    // parameters.
    const KVXFieldTypeID id(static_cast<std::uint32_t>(m_id), static_cast<std::uint32_t>(version),
                            static_cast<std::uint32_t>(index));
    auto type = std::make_unique<T>(id, m_manager, std::forward<Args>(args)...);
    // Fetched before the move empties `type`; it stays valid because the protocol owns the object
    // once it is registered.
    T* created = type.get();
    return RegisterType(std::move(type)) ? created : nullptr;
}

// The array comes back registered but with no element passed to it; SetElementType has to follow
// before it is used as a field.
KVXArrayFieldType* KVXProtocol::CreateArrayType(int index, int version) {
    return Create<KVXArrayFieldType>(index, version);
}

KVXMapFieldType* KVXProtocol::CreateStructType(int index, const std::string& name, int version) {
    return Create<KVXMapFieldType>(index, version, name);
}

KVXMessageType* KVXProtocol::CreateMessageType(int index, const std::string& name, int version) {
    return Create<KVXMessageType>(index, version, name);
}

KVXStreamFieldType* KVXProtocol::CreateStreamType(int index, int version) {
    return Create<KVXStreamFieldType>(index, version);
}

// ---- the manager ----------------------------------------------------------------

KVXFieldTypeManager::KVXFieldTypeManager() {
    // Built-in types all have version 0, and each one's id index equals its table slot, which lets
    // FindType index the table directly.
    auto id = [](int index) {
        return KVXFieldTypeID(kKVXBuiltinKind, 0, static_cast<std::uint32_t>(index));
    };
    m_builtins[kKVXBool] = std::make_unique<KVXBoolFieldType>(id(kKVXBool), this);
    m_builtins[kKVXChar] = std::make_unique<KVXCharFieldType>(id(kKVXChar), this);
    m_builtins[kKVXShort] = std::make_unique<KVXShortFieldType>(id(kKVXShort), this);
    m_builtins[kKVXInt] = std::make_unique<KVXIntFieldType>(id(kKVXInt), this);
    m_builtins[kKVXInt64] = std::make_unique<KVXInt64FieldType>(id(kKVXInt64), this);
    m_builtins[kKVXFloat] = std::make_unique<KVXFloatFieldType>(id(kKVXFloat), this);
    m_builtins[kKVXDouble] = std::make_unique<KVXDoubleFieldType>(id(kKVXDouble), this);
    m_builtins[kKVXString] = std::make_unique<KVXTextFieldType>(id(kKVXString), this);
    m_builtins[kKVXWString] = std::make_unique<KVXWTextFieldType>(id(kKVXWString), this);
    m_builtins[kKVXBytes] = std::make_unique<KVXBytesFieldType>(id(kKVXBytes), this);
}

KVXFieldTypeManager::~KVXFieldTypeManager() = default;

// Only the id has to be unique; a repeated name is accepted. The manager owns the protocol, and
// the returned pointer survives later additions because the map holds it through a unique_ptr.
KVXProtocol* KVXFieldTypeManager::AddProtocol(const std::string& name, int id) {
    if (m_protocols.count(id) != 0) return nullptr;
    return m_protocols.emplace(id, std::make_unique<KVXProtocol>(this, name, id))
        .first->second.get();
}

KVXProtocol* KVXFieldTypeManager::FindProtocol(int id) const {
    const auto it = m_protocols.find(id);
    return it == m_protocols.end() ? nullptr : it->second.get();
}

KVXFieldType* KVXFieldTypeManager::FindType(const KVXFieldTypeID& id, bool allowNewer) const {
    // Transient types are not registered anywhere, so their ids never resolve.
    if (id.kind == kKVXTransientKind) return nullptr;
    if (id.kind == kKVXBuiltinKind) {
        // The version and `allowNewer` play no part for built-in types. Slots the constructor
        // leaves unfilled give null, as does an index past the table.
        return id.index < static_cast<std::uint32_t>(kKVXTableSize) ? m_builtins[id.index].get()
                                                                    : nullptr;
    }
    const KVXProtocol* protocol = FindProtocol(static_cast<int>(id.kind));
    return protocol ? protocol->FindType(id, allowNewer) : nullptr;
}

bool KVXFieldTypeManager::LoadProtocolFile(const std::string& path) {
    return LoadProtocolDescription(path, this);
}

}  // namespace ZqL::KVX
