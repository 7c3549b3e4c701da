#pragma once
// The type system of the message layer: type ids, builtin, array, struct,
// stream and message types, protocols and the type manager that owns them.
// Values are laid out flat in data blocks, packed field after field.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/ZqSharedObject.h"
#include "client/protocol/KVXFieldValue.h"

namespace ZqL::KVX {

class KVXFieldTypeManager;
class KVXMessage;

// The index by which the archive's tables and the field accessors dispatch.
enum KVXTypeIndex : int {
    kKVXBool = 0,
    kKVXChar = 1,
    kKVXShort = 2,
    kKVXInt = 3,
    kKVXInt64 = 4,
    kKVXFloat = 5,
    kKVXDouble = 6,
    kKVXString = 7,
    kKVXWString = 8,
    kKVXBytes = 9,
    kKVXArray = 10,
    kKVXStruct = 11,
    kKVXStream = 12,
    kKVXMessage = 13,
};
// Entries of the builtin table and of the archive's dispatch tables.
inline constexpr int kKVXTableSize = 13;

// The kinds below 2 are not protocols.
inline constexpr std::uint32_t kKVXTransientKind = 0;
inline constexpr std::uint32_t kKVXBuiltinKind = 1;

// Bounds on one struct value, so that a description cannot make values too
// large to allocate or too deep or wide to walk: bytes in the block, fields
// counted through nested structs, and nesting levels.
inline constexpr std::uint32_t kKVXMaxValueSize = 16u << 20;
inline constexpr std::uint32_t kKVXMaxValueNodes = 1u << 16;
inline constexpr std::uint32_t kKVXMaxNesting = 64;

// {kind, version, index}: kind 0 a transient type (never registered; owned by
// the struct that adopted it or by whoever made it), 1 a builtin type, 2 and
// above the id of the protocol that defines the type.
class KVXFieldTypeID {
public:
    KVXFieldTypeID() = default;
    KVXFieldTypeID(std::uint32_t kindOf, std::uint32_t versionOf, std::uint32_t indexOf)
        : kind(kindOf), version(versionOf), index(indexOf) {}
    KVXFieldTypeID(const KVXFieldTypeID&) = default;
    KVXFieldTypeID& operator=(const KVXFieldTypeID&) = default;
    virtual ~KVXFieldTypeID() = default;

    // Appends the id's text form, e.g. "b.int32.0" or "17.233.0".
    virtual void ToString(std::string& text) const;

    friend bool operator==(const KVXFieldTypeID& a, const KVXFieldTypeID& b) {
        return a.kind == b.kind && a.version == b.version && a.index == b.index;
    }

    std::uint32_t kind = 0;
    std::uint32_t version = 0;
    std::uint32_t index = 0;
};

// A bump block in which values are made; also the read window of the frame
// reader (base, number of bytes, read position).
struct KVXDataBlock {
    static constexpr std::uint32_t kNoBudget = 0xffffffffu;

    char* base = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t used = 0;
    // Stream elements decoding may still make from this block: set from its bytes when the
    // first stream is read, so that elements taking no bytes of their own (empty structs)
    // cannot multiply the work beyond the block's size.
    std::uint32_t elementBudget = kNoBudget;

    std::uint32_t Remaining() const { return used < capacity ? capacity - used : 0; }
    // base + used, advancing used by n; null (nothing taken) when n bytes are not left.
    char* Allocate(std::uint32_t n) {
        if (n > Remaining()) return nullptr;
        char* p = base + used;
        used += n;
        return p;
    }
};

class KVXFieldType {
public:
    KVXFieldType(const KVXFieldTypeID& id, KVXFieldTypeManager* manager)
        : m_id(id), m_manager(manager) {}
    KVXFieldType(const KVXFieldType&) = delete;
    KVXFieldType& operator=(const KVXFieldType&) = delete;
    virtual ~KVXFieldType() = default;

    virtual int GetTypeIndex() const = 0;
    // A new value placed in the block, or null when the block has no room.
    virtual char* CreateValue(KVXDataBlock* block) const = 0;
    // Releases what the value owns outside its block.
    virtual void DestroyValue(char* value) const = 0;
    virtual bool IsDynamic() const = 0;
    virtual std::uint32_t GetDynamicSize(const char* value) const = 0;
    // Bytes the value occupies in its block.
    virtual std::uint32_t GetSize() const = 0;
    // Appends a readable form of the value (structs and streams only).
    virtual void Dump(const char* value, std::string& text) const;

    const KVXFieldTypeID& GetTypeID() const { return m_id; }
    KVXFieldTypeManager* GetManager() const { return m_manager; }

private:
    KVXFieldTypeID m_id;
    KVXFieldTypeManager* m_manager;
};

// Scalars: held in place as the processor stores them (little-endian).
// N is the type index, except that 10 stands for bool (index 0).
template <typename T, int N>
class KVXBuildinFieldTypeT final : public KVXFieldType {
public:
    using KVXFieldType::KVXFieldType;
    int GetTypeIndex() const override { return N == 10 ? kKVXBool : N; }
    char* CreateValue(KVXDataBlock* block) const override {
        return block ? block->Allocate(sizeof(T)) : nullptr;
    }
    void DestroyValue(char*) const override {}
    bool IsDynamic() const override { return false; }
    std::uint32_t GetDynamicSize(const char*) const override { return 0; }
    std::uint32_t GetSize() const override { return sizeof(T); }
};

// Texts: a KVXStringFieldT record in the block, the characters outside it.
template <typename Field, int N>
class KVXStringFieldTypeT final : public KVXFieldType {
public:
    using KVXFieldType::KVXFieldType;
    int GetTypeIndex() const override { return N; }
    char* CreateValue(KVXDataBlock* block) const override;
    void DestroyValue(char* value) const override;
    bool IsDynamic() const override { return true; }
    std::uint32_t GetDynamicSize(const char* value) const override;
    std::uint32_t GetSize() const override { return sizeof(Field); }
};

class KVXBytesFieldType final : public KVXFieldType {
public:
    using KVXFieldType::KVXFieldType;
    int GetTypeIndex() const override { return kKVXBytes; }
    char* CreateValue(KVXDataBlock* block) const override;
    void DestroyValue(char* value) const override;
    bool IsDynamic() const override { return true; }
    std::uint32_t GetDynamicSize(const char* value) const override;
    std::uint32_t GetSize() const override { return sizeof(KVXBytesField); }
};

using KVXBoolFieldType = KVXBuildinFieldTypeT<char, 10>;
using KVXCharFieldType = KVXBuildinFieldTypeT<char, 1>;
using KVXShortFieldType = KVXBuildinFieldTypeT<std::int16_t, 2>;
using KVXIntFieldType = KVXBuildinFieldTypeT<std::int32_t, 3>;
using KVXInt64FieldType = KVXBuildinFieldTypeT<std::int64_t, 4>;
using KVXFloatFieldType = KVXBuildinFieldTypeT<float, 5>;
using KVXDoubleFieldType = KVXBuildinFieldTypeT<double, 6>;
using KVXTextFieldType = KVXStringFieldTypeT<KVXTextField, kKVXString>;
using KVXWTextFieldType = KVXStringFieldTypeT<KVXWTextField, kKVXWString>;
extern template class KVXStringFieldTypeT<KVXTextField, kKVXString>;
extern template class KVXStringFieldTypeT<KVXWTextField, kKVXWString>;

// A 32-bit count followed by count scalar elements, all in place.
class KVXArrayFieldType final : public KVXFieldType {
public:
    using KVXFieldType::KVXFieldType;
    int GetTypeIndex() const override { return kKVXArray; }
    char* CreateValue(KVXDataBlock* block) const override;
    void DestroyValue(char*) const override {}
    bool IsDynamic() const override;
    std::uint32_t GetDynamicSize(const char*) const override { return 0; }
    std::uint32_t GetSize() const override;

    // Takes effect only for a builtin scalar element type (indexes 0..6).
    void SetElementType(KVXFieldType* element, std::uint32_t count);
    KVXFieldType* GetElementType() const { return m_element; }
    std::uint32_t GetCount() const { return m_count; }

private:
    KVXFieldType* m_element = nullptr;
    std::uint32_t m_count = 0;
};

// A piece of a struct's layout: a run of consecutive fixed-size scalar fields
// (whose bytes in the block are their wire image, so they copy as one), or
// one other field.
struct KVXFieldSpan {
    static constexpr int kScalarRun = -1;
    std::uint32_t offset;  // from the start of the struct value
    std::uint32_t size;    // bytes in the block
    std::uint32_t field;   // the (first) field's index
    int typeIndex;         // the field's type index, or kScalarRun
};

// A struct: named fields packed in declaration order.
class KVXMapFieldType : public KVXFieldType {
public:
    KVXMapFieldType(const KVXFieldTypeID& id, KVXFieldTypeManager* manager, std::string name)
        : KVXFieldType(id, manager), m_name(std::move(name)) {}

    int GetTypeIndex() const override { return kKVXStruct; }
    char* CreateValue(KVXDataBlock* block) const override;
    // Destroys every field value; the field types stay.
    void DestroyValue(char* value) const override;
    bool IsDynamic() const override { return m_dynamic; }
    std::uint32_t GetDynamicSize(const char* value) const override;
    std::uint32_t GetSize() const override { return m_size; }
    void Dump(const char* value, std::string& text) const override;
    virtual std::string GetName() const { return m_name; }

    std::uint32_t GetFieldCount() const { return static_cast<std::uint32_t>(m_types.size()); }
    KVXFieldType* GetFieldType(std::uint32_t i) const {
        return i < m_types.size() ? m_types[i] : nullptr;
    }
    // No range check: callers pass valid indexes.
    const std::string& GetFieldName(std::uint32_t i) const { return m_names[i]; }
    std::uint32_t GetFieldOffset(std::uint32_t i) const { return m_offsets[i]; }
    bool FindFieldIndex(const std::string& name, std::uint32_t& index) const;

    // Fields are added strictly in order 0, 1, 2, ... with distinct names,
    // within the value bounds above.
    bool DefineField(KVXFieldType* type, std::uint32_t index, const std::string& name);
    // The same for a transient field type that only this struct uses: the struct owns it from
    // then on (a refused type is destroyed), so every value of the struct can use it.
    bool DefineField(std::unique_ptr<KVXFieldType> type, std::uint32_t index,
                     const std::string& name);
    bool AddBoolField(std::uint32_t index, const std::string& name);
    bool AddCharField(std::uint32_t index, const std::string& name);
    bool AddShortField(std::uint32_t index, const std::string& name);
    bool AddIntField(std::uint32_t index, const std::string& name);
    bool AddInt64Field(std::uint32_t index, const std::string& name);
    bool AddFloatField(std::uint32_t index, const std::string& name);
    bool AddDoubleField(std::uint32_t index, const std::string& name);
    bool AddStringField(std::uint32_t index, const std::string& name);
    bool AddWStringField(std::uint32_t index, const std::string& name);
    bool AddBytesField(std::uint32_t index, const std::string& name);
    // Replaces field i's type by one of the same size (offsets stay as they are).
    bool SetFieldType(std::uint32_t i, KVXFieldType* type);

    // Destroys every field value of a struct value at `value`.
    void DestroyFields(char* value) const;
    // Nesting levels of a value (1 for a struct without struct or stream fields)
    // and fields counted through nested structs.
    std::uint32_t GetNesting() const { return m_nesting; }
    std::uint32_t GetNodeCount() const { return m_nodes; }
    // The layout as scalar runs and single fields, in field order.
    const std::vector<KVXFieldSpan>& GetSpans() const { return m_spans; }
    // Field i's type index (no range check), kept so field access needs no virtual call.
    int GetFieldTypeIndex(std::uint32_t i) const { return m_typeIndexes[i]; }

private:
    bool AddBuiltinField(int typeIndex, std::uint32_t index, const std::string& name);
    void AddSpan(std::uint32_t field);

    std::map<std::string, std::uint32_t> m_indexByName;
    std::vector<KVXFieldType*> m_types;
    std::vector<std::uint32_t> m_offsets;
    std::vector<std::string> m_names;
    std::uint32_t m_size = 0;
    bool m_dynamic = false;
    std::string m_name;
    std::uint32_t m_nesting = 1;
    std::uint32_t m_nodes = 0;
    std::vector<KVXFieldSpan> m_spans;
    std::vector<int> m_typeIndexes;
    // Set when a field's empty value is not all zero bytes (arrays, streams).
    bool m_needsInit = false;
    // The transient field types this struct adopted; m_types points at them as well.
    std::vector<std::unique_ptr<KVXFieldType>> m_owned;
};

// A message type: a struct with the struct fields "head" (0) and "body" (1).
class KVXMessageType final : public KVXMapFieldType {
public:
    using KVXMapFieldType::KVXMapFieldType;
    int GetTypeIndex() const override { return kKVXMessage; }
    virtual void DumpMessage(KVXMessage* message, std::string& text) const;

    bool SetHeadBody(KVXMapFieldType* head, KVXMapFieldType* body);
    KVXFieldType* GetHeadType() const { return GetFieldType(0); }
    KVXFieldType* GetBodyType() const { return GetFieldType(1); }
    // True when fields 0 and 1 are both structs, as framing and the typed
    // accessors need.
    bool HasStructHeadBody() const;
    ZqSharedPtrT<KVXMessage> CreateMessage();
};

// A stream value is a KVXStreamValue header in the block; its elements live in chunks.
class KVXStreamFieldType final : public KVXFieldType {
public:
    using KVXFieldType::KVXFieldType;
    int GetTypeIndex() const override { return kKVXStream; }
    char* CreateValue(KVXDataBlock* block) const override;
    void DestroyValue(char* value) const override;
    bool IsDynamic() const override { return true; }
    std::uint32_t GetDynamicSize(const char* value) const override;
    std::uint32_t GetSize() const override { return sizeof(KVXStreamValue); }
    void Dump(const char* value, std::string& text) const override;

    void SetElementType(KVXFieldType* element) { m_element = element; }
    KVXFieldType* GetElementType() const { return m_element; }

private:
    KVXFieldType* m_element = nullptr;
};

// The types of one protocol of the description; owns them.
class KVXProtocol {
public:
    KVXProtocol(KVXFieldTypeManager* manager, std::string name, int id)
        : m_manager(manager), m_id(id), m_name(std::move(name)) {}
    KVXProtocol(const KVXProtocol&) = delete;
    KVXProtocol& operator=(const KVXProtocol&) = delete;
    ~KVXProtocol() = default;

    int GetID() const { return m_id; }
    std::string GetName() const { return m_name; }

    // With allowNewer, the lowest registered version not below the asked one.
    KVXFieldType* FindType(const KVXFieldTypeID& id, bool allowNewer) const;
    // Refused (and the type destroyed) for another kind or a taken index and version.
    bool RegisterType(std::unique_ptr<KVXFieldType> type);

    KVXArrayFieldType* CreateArrayType(int index, int version);
    KVXMapFieldType* CreateStructType(int index, const std::string& name, int version);
    KVXMessageType* CreateMessageType(int index, const std::string& name, int version);
    KVXStreamFieldType* CreateStreamType(int index, int version);

private:
    template <typename T, typename... Args>
    T* Create(int index, int version, Args&&... args);

    KVXFieldTypeManager* m_manager;
    // index -> version -> type
    std::map<int, std::map<int, std::unique_ptr<KVXFieldType>>> m_types;
    int m_id;
    std::string m_name;
};

// The registry of builtin types and protocols. Filled once from the protocol
// description, then only read (concurrently, without a lock).
class KVXFieldTypeManager : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    KVXFieldTypeManager();
    ~KVXFieldTypeManager() override;

    // Null when a protocol with that id exists.
    KVXProtocol* AddProtocol(const std::string& name, int id);
    KVXProtocol* FindProtocol(int id) const;
    KVXFieldType* FindType(const KVXFieldTypeID& id, bool allowNewer) const;
    // Reads the protocol description file into this manager.
    bool LoadProtocolFile(const std::string& path);

    // Entries 0..9 are the builtin types; 10..12 are empty.
    KVXFieldType* GetBuiltinType(int index) const {
        return index >= 0 && index < kKVXTableSize ? m_builtins[index].get() : nullptr;
    }
    // Qualified struct names ("Protocol.Struct") of the structs loaded so far.
    std::map<std::string, KVXMapFieldType*>& QualifiedNames() { return m_qualified; }

private:
    // Declared first, so the protocols' types go before the builtins they refer to.
    std::array<std::unique_ptr<KVXFieldType>, kKVXTableSize> m_builtins;
    std::map<int, std::unique_ptr<KVXProtocol>> m_protocols;
    std::map<std::string, KVXMapFieldType*> m_qualified;
};

}  // namespace ZqL::KVX
