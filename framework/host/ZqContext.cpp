// The configuration context and its nodes.
#include <cstring>
#include <new>
#include <string>

#include "framework/ZqSharedPtr.h"
#include "framework/ZqValueObjects.h"
#include "framework/host/IZqContext.h"

namespace qmx {

// Stores configuration as named values, lists, contexts and loose items, and builds a tree from
// nodes that pair attributes with a child context. Nodes live in the same dictionary as plain
// values: one node is kept as an object entry, and repeated names turn the entry into an array.
// Node lookups walk a path such as "/a/b" through the child contexts' dictionaries, then pick a
// node by index. The methods use the four containers without null checks, so the creation function
// hands out a context only when all of them exist.
class ZqContextImpl : public ZqSharedObjectImplT<IZqContext> {
public:
    // A node: an imported element's attributes and the context of its children.
    class QMX_INTERFACE IContextInfo : public ISharedObject {
    public:
        virtual int GetAttributes(IZqDictionary** out) = 0;
        virtual int GetContext(IZqContext** out) = 0;

    protected:
        // Protected, so a node cannot be deleted through this interface; its lifetime is left to
        // the shared pointers that hold it.
        ~IContextInfo() = default;
    };

    class ContextInfoImpl : public ZqSharedObjectImplT<IContextInfo> {
    public:
        ContextInfoImpl(IZqDictionary* attributes, IZqContext* child)
            : m_attributes(attributes), m_child(child) {}
        int GetAttributes(IZqDictionary** out) override { return m_attributes.CopyTo(out); }
        int GetContext(IZqContext** out) override { return m_child.CopyTo(out); }

    private:
        ZqSharedPtrT<IZqDictionary> m_attributes;
        ZqSharedPtrT<IZqContext> m_child;
    };

    ZqContextImpl() {
        CreateDictionaryObject(kZqKindString, &m_values);
        CreateDictionaryObject(kZqKindString, &m_contexts);
        CreateDictionaryObject(kZqKindString, &m_lists);
        CreateListObject(&m_items);
    }

    // Nodes hold child contexts: the values go first.
    ~ZqContextImpl() override {
        // m_values is null when its creation failed and CreateContextObject drops the half-built
        // object.
        if (m_values) m_values->Clear();
    }

    bool IsComplete() const { return m_values && m_contexts && m_lists && m_items; }

    // Files the node under name by what is already there. The first "item" becomes an object
    // entry, the second replaces that entry with an array of both, and the third is appended to
    // the array, so index 0 stays the node added first.
    int AddNode(IZqString* name, IZqDictionary* attributes, IZqContext* child) override {
        if (name == nullptr || attributes == nullptr || child == nullptr) return kZqErrInvalidArg;
        ZqSharedPtrT<IZqVariant> key;
        if (const int rc = MakeTextVariant(name->CStr(), &key); rc != 0) return rc;
        ZqSharedPtrT<IContextInfo> node;
        if (const int rc = ZqCreateObject<ContextInfoImpl>(static_cast<IContextInfo**>(&node),
                                                           attributes, child);
            rc != 0) {
            return rc;
        }
        if (m_values->Contains(key.Get())) {
            ZqSharedPtrT<IZqVariant> stored;
            if (const int rc = m_values->Get(key.Get(), &stored); rc != 0) return rc;
            if (stored->GetKind() == kZqKindArray) {
                ZqSharedPtrT<ISharedObject> object;
                if (const int rc = stored->GetArray(&object); rc != 0) return rc;
                auto* array = dynamic_cast<IZqArray*>(object.Get());
                if (array == nullptr) return kZqErrContextKind;
                // The stored variant refers to this same array, so appending is enough and the
                // entry need not be set again.
                return array->Append(node.Get());
            }
            ZqSharedPtrT<ISharedObject> first;
            stored->GetObject(&first);  // a plain value under the name is replaced
            ZqSharedPtrT<IZqArray> array;
            if (const int rc = CreateArrayObject(&array); rc != 0) return rc;
            // Only an earlier node moves into the new array. Without this test a plain object
            // stored through SetValue would take index 0, and NodeAt would refuse it.
            if (!first.IsNull() && dynamic_cast<IContextInfo*>(first.Get()) != nullptr) {
                array->Append(first.Get());
            }
            array->Append(node.Get());
            m_values->Remove(key.Get());
            ZqSharedPtrT<IZqVariant> entry;
            if (const int rc = CreateVariantObject(&entry); rc != 0) return rc;
            entry->SetKind(kZqKindArray);
            entry->SetArray(array.Get());
            return m_values->Set(key.Get(), entry.Get());
        }
        ZqSharedPtrT<IZqVariant> entry;
        if (const int rc = CreateVariantObject(&entry); rc != 0) return rc;
        entry->SetKind(kZqKindObject);
        entry->SetObject(node.Get());
        return m_values->Set(key.Get(), entry.Get());
    }

    int AddItem(ISharedObject* item) override { return m_items->Append(item); }

    int SetList(const char* key, ISharedObject* list) override {
        if (key == nullptr) return kZqErrInvalidArg;
        // The type of list is not checked here. An object that is not an IZqList is found out by
        // GetList, which returns kZqErrContextKind.
        return m_lists->SetObject(key, list);
    }

    int SetContext(const char* key, ISharedObject* context) override {
        if (key == nullptr) return kZqErrInvalidArg;
        return m_contexts->SetObject(key, context);
    }

    int SetValue(const char* key, IZqVariant* value) override {
        if (key == nullptr || value == nullptr) return kZqErrInvalidArg;
        return m_values->SetTextKey(key, value);
    }

    int GetString(const char* key, IZqString** out) override {
        ZqSharedPtrT<IZqVariant> value;
        if (const int rc = GetValue(key, &value); rc != 0) return rc;
        // A value of another kind counts as success but leaves *out unwritten, so the caller must
        // initialise it first. GetInt does the same: for a key holding the text "12" it returns 0
        // and writes nothing.
        if (value->GetKind() != kZqKindString) return 0;
        return value->GetString(out);
    }

    int GetInt(const char* key, std::int32_t* out) override {
        ZqSharedPtrT<IZqVariant> value;
        if (const int rc = GetValue(key, &value); rc != 0) return rc;
        if (value->GetKind() != kZqKindInt32) return 0;
        return value->GetInt32(out);
    }

    int GetItems(IZqList** out) override { return m_items.CopyTo(out); }

    int GetList(const char* key, IZqList** out) override {
        return GetObjectAs(m_lists.Get(), key, out);
    }

    int GetContext(const char* key, IZqContext** out) override {
        return GetObjectAs(m_contexts.Get(), key, out);
    }

    int GetValue(const char* key, IZqVariant** out) override {
        if (key == nullptr) return kZqErrNotFound;
        ZqSharedPtrT<IZqVariant> value;
        // Whatever code the dictionary returns, the caller sees kZqErrNotFound.
        if (m_values->GetTextKey(key, &value) != 0 || value.IsNull()) return kZqErrNotFound;
        return value.CopyTo(out);
    }

    int GetNodeAttribute(const char* path, std::int32_t index, const char* name,
                         IZqVariant** out) override {
        ZqSharedPtrT<IContextInfo> node;
        if (const int rc = NodeAt(path, index, &node); rc != 0) return rc;
        ZqSharedPtrT<IZqDictionary> attributes;
        node->GetAttributes(&attributes);
        ZqSharedPtrT<IZqVariant> value;
        // A null name, a node without attributes and an absent attribute all give the same code,
        // whereas a bad path or index has already returned the code from NodeAt.
        if (name == nullptr || attributes.IsNull() || attributes->GetTextKey(name, &value) != 0 ||
            value.IsNull()) {
            return kZqErrNotFound;
        }
        return value.CopyTo(out);
    }

    int GetNodeContext(const char* path, std::int32_t index, IZqContext** out) override {
        ZqSharedPtrT<IContextInfo> node;
        if (const int rc = NodeAt(path, index, &node); rc != 0) return rc;
        return node->GetContext(out);
    }

private:
    static int MakeTextVariant(const char* text, IZqVariant** out) {
        ZqSharedPtrT<IZqString> string = ZqMakeString(text, 0);
        if (string.IsNull()) return kZqErrOutOfMemory;
        ZqSharedPtrT<IZqVariant> variant;
        if (const int rc = CreateVariantObject(&variant); rc != 0) return rc;
        variant->SetKind(kZqKindString);
        variant->SetString(string.Get());
        return variant.CopyTo(out);
    }

    // Shared by GetList and GetContext. A missing key gives kZqErrNotFound, and an object of
    // another interface gives kZqErrContextKind. An entry that is not an object, or holds a null
    // one, returns 0 with *out unwritten, so callers must check the pointer as well as the code.
    template <typename I>
    static int GetObjectAs(IZqDictionary* dictionary, const char* key, I** out) {
        if (key == nullptr) return kZqErrNotFound;
        ZqSharedPtrT<IZqVariant> value;
        if (dictionary->GetTextKey(key, &value) != 0 || value.IsNull()) return kZqErrNotFound;
        if (value->GetKind() != kZqKindObject) return 0;
        ZqSharedPtrT<ISharedObject> object;
        if (const int rc = value->GetObject(&object); rc != 0) return rc;
        if (object.IsNull()) return 0;
        // Checked rather than assumed: a stored object of another interface is
        // refused instead of being used as this one.
        ZqSharedPtrT<I> typed(dynamic_cast<I*>(object.Get()));
        if (typed.IsNull()) return kZqErrContextKind;
        return typed.CopyTo(out);
    }

    // The entry at the end of a path of node names, each after a '/'.
    int Resolve(const char* path, IZqVariant** out) {
        if (path == nullptr) return kZqErrNotFound;
        const std::size_t length = std::strlen(path);
        // Starts at this context's own values and moves down one dictionary per segment. For
        // "/a/b" the first pass reads "a" from offsets 1 to 2 and descends, and the second reads
        // "b", ends at length 4 and returns that entry.
        ZqSharedPtrT<IZqDictionary> current = m_values;
        std::size_t position = 0;
        int result = kZqErrNotFound;
        while (position < length) {
            // Only the first character can fail this test, since later passes start where the scan
            // stopped at a '/'. So "a/b" is refused while "/a/b" is accepted.
            if (path[position] != '/') return kZqErrInvalidArg;
            const std::size_t start = position + 1;
            std::size_t end = start;
            while (end < length && path[end] != '/') ++end;
            // Refuses empty names, as in "//a" or the end of "/a/". The latter is noticed only
            // after "a" has been found and entered.
            if (end == start) return kZqErrInvalidArg;
            const std::string segment(path + start, end - start);
            ZqSharedPtrT<IZqVariant> found;
            if (current->GetTextKey(segment.c_str(), &found) != 0 || found.IsNull()) {
                return kZqErrNotFound;
            }
            if (end == length) return found.CopyTo(out);
            // Only a single node can be passed through. If "b" occurs twice, "/a/b" still resolves
            // to the array, but "/a/b/c" ends here with kZqErrContextKind because the path has no
            // way to say which "b" is meant.
            ZqSharedPtrT<IContextInfo> node = SingleNode(found.Get());
            if (node.IsNull()) return kZqErrContextKind;
            ZqSharedPtrT<IZqContext> child;
            node->GetContext(&child);
            // The walk needs the child's m_values, which is a member of this class, so a child
            // context of another implementation is refused.
            auto* impl = dynamic_cast<ZqContextImpl*>(child.Get());
            if (impl == nullptr) return kZqErrContextKind;
            // Copies the shared pointer, so the dictionary stays referenced after child and node
            // go out of scope at the end of this pass.
            current = impl->m_values;
            position = end;
            result = kZqErrNotFound;
        }
        // Reached only for an empty path; each pass through the loop either returns or leaves more
        // of the path to read.
        return result;
    }

    // Gives a null pointer for an array entry, a plain value or an object that is not a node; the
    // callers turn that into kZqErrContextKind.
    static ZqSharedPtrT<IContextInfo> SingleNode(IZqVariant* entry) {
        if (entry->GetKind() != kZqKindObject) return {};
        ZqSharedPtrT<ISharedObject> object;
        entry->GetObject(&object);
        return ZqSharedPtrT<IContextInfo>(dynamic_cast<IContextInfo*>(object.Get()));
    }

    // Finds the node that path and index select. The index counts only when the name is repeated:
    // a single node is returned for index 0 and for index 5 alike.
    int NodeAt(const char* path, std::int32_t index, IContextInfo** out) {
        ZqSharedPtrT<IZqVariant> entry;
        if (const int rc = Resolve(path, &entry); rc != 0) return rc;
        if (entry->GetKind() == kZqKindArray) {
            ZqSharedPtrT<ISharedObject> object;
            entry->GetArray(&object);
            auto* array = dynamic_cast<IZqArray*>(object.Get());
            if (array == nullptr) return kZqErrContextKind;
            ZqSharedPtrT<ISharedObject> element;
            // A negative index turns into a large unsigned one, -1 into 4294967295. If GetAt
            // refuses it, its code is returned unchanged.
            if (const int rc = array->GetAt(static_cast<std::uint32_t>(index), &element); rc != 0) {
                return rc;
            }
            ZqSharedPtrT<IContextInfo> node(dynamic_cast<IContextInfo*>(element.Get()));
            if (node.IsNull()) return kZqErrContextKind;
            return node.CopyTo(out);
        }
        ZqSharedPtrT<IContextInfo> node = SingleNode(entry.Get());
        if (node.IsNull()) return kZqErrContextKind;
        return node.CopyTo(out);
    }

    // Holds plain values and nodes under one set of names, so AddNode replaces a plain value of
    // the same name. Lists and contexts have their own dictionaries, where the same key does not
    // collide.
    ZqSharedPtrT<IZqDictionary> m_values;
    ZqSharedPtrT<IZqDictionary> m_contexts;
    ZqSharedPtrT<IZqDictionary> m_lists;
    ZqSharedPtrT<IZqList> m_items;
};

int CreateContextObject(IZqContext** out) {
    auto* raw = new (std::nothrow) ZqContextImpl;
    if (raw == nullptr) return kZqErrOutOfMemory;
    ZqSharedPtrT<IZqContext> held(raw);
    // On this early return held drops the incomplete object, and *out is not written.
    if (!raw->IsComplete()) return kZqErrOutOfMemory;
    return held.CopyTo(out);
}

}  // namespace qmx
