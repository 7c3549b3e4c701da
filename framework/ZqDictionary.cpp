// The dictionary: variant keys of one kind in a balanced tree ordered by
// IZqVariant::Compare.
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "framework/ZqValueObjects.h"

namespace qmx {

namespace {

using VariantPtr = ZqSharedPtrT<IZqVariant>;

// Maps variant keys of one kind, fixed at construction, to variant values. Keys that Compare can
// match with themselves live in a tree, where Compare decides both order and equality; the rest go
// to a side vector that is counted and listed but not searched. The typed methods wrap plain
// values in fresh variants through WithTextKey, WithIntKey and SetBuilt, then end in Set, Get or
// Contains, where the key's kind and order are checked. Nothing here takes a lock.
struct KeyLess {
    bool operator()(const VariantPtr& a, const VariantPtr& b) const {
        return a->Compare(b.Get()) < 0;
    }
};

// A key the order cannot place (a kind without an order, a NaN) never equals
// itself, so no lookup can find it.
bool IsOrderable(IZqVariant* key) {
    // std::map needs a strict weak order, which a key unequal to itself could break, so this test
    // has to come before a key reaches m_entries.
    return key->Compare(key) == 0;
}

}  // namespace

class ZqDictionaryImpl : public ZqSharedObjectImplT<IZqDictionary> {
public:
    // The kind is not checked for having an order. With a kind that has none, each key set lands
    // in m_unordered and no lookup succeeds.
    explicit ZqDictionaryImpl(std::int32_t keyKind) : m_keyKind(keyKind) {}
    ~ZqDictionaryImpl() override { Clear(); }

    std::uint32_t GetCount() override {
        // Keys in m_unordered count once per Set, so three ordered keys and one NaN set twice give
        // 5.
        return static_cast<std::uint32_t>(m_entries.size() + m_unordered.size());
    }

    void Clear() override {
        m_entries.clear();
        m_unordered.clear();
    }

    int Set(IZqVariant* key, IZqVariant* value) override {
        // The kind check keeps the tree to one kind, so KeyLess compares only keys of kind
        // m_keyKind.
        if (key == nullptr || key->GetKind() != m_keyKind) return kZqErrInvalidArg;
        try {
            // There is no replacement on this path: setting the same unorderable key again adds
            // another pair.
            if (!IsOrderable(key)) {
                // Kept, but such a key can never be found again.
                m_unordered.emplace_back(key, value);
                return 0;
            }
            // When an equal key exists, only its value is replaced and the key object stored first
            // stays in the tree.
            const auto found = m_entries.find(VariantPtr(key));
            if (found != m_entries.end()) {
                found->second = VariantPtr(value);
            } else {
                // The tree keeps a pointer to the caller's key object, so its value must not
                // change while it is stored, or the tree's order no longer holds.
                m_entries.emplace(VariantPtr(key), VariantPtr(value));
            }
        } catch (const std::bad_alloc&) {
            return kZqErrOutOfMemory;
        }
        return 0;
    }

    int Get(IZqVariant* key, IZqVariant** value) override {
        if (key == nullptr || key->GetKind() != m_keyKind) return kZqErrInvalidArg;
        // For an unorderable key Find gives end(), so the answer is kZqErrNotFound even after a
        // successful Set with that key.
        const auto found = Find(key);
        if (found == m_entries.end()) return kZqErrNotFound;
        return found->second.CopyTo(value);
    }

    bool Contains(IZqVariant* key) override {
        if (key == nullptr || key->GetKind() != m_keyKind) return false;
        return Find(key) != m_entries.end();
    }

    int Remove(IZqVariant* key) override {
        if (key == nullptr || key->GetKind() != m_keyKind) return kZqErrInvalidArg;
        const auto found = Find(key);
        // Removing an absent key still reports 0. Pairs in m_unordered are not reached from here
        // and stay until Clear.
        if (found != m_entries.end()) m_entries.erase(found);
        return 0;
    }

    int GetKeys(IZqList** keys) override {
        ZqSharedPtrT<IZqList> list;
        if (CreateListObject(&list) != 0) return kZqErrOutOfMemory;
        // Each key goes into a variant of its own, so the list does not hold the key objects that
        // the tree is ordered by.
        const auto appendCopy = [&list](IZqVariant* key) {
            ZqSharedPtrT<IZqVariant> copy;
            if (CreateVariantObject(&copy) != 0) return kZqErrOutOfMemory;
            copy->SetKind(key->GetKind());
            key->CopyTo(copy.Get());
            return list->Append(copy.Get());
        };
        // Ordered keys come first, ascending by Compare, then the unorderable ones in the order
        // they were set. An error returns before `keys` is written.
        for (const auto& entry : m_entries) {
            if (const int rc = appendCopy(entry.first.Get()); rc != 0) return rc;
        }
        for (const auto& entry : m_unordered) {
            if (const int rc = appendCopy(entry.first.Get()); rc != 0) return rc;
        }
        return list.CopyTo(keys);
    }

    // Typed forms: fresh variants for the key and the value, then the core.

    int SetTextKey(const char* key, IZqVariant* value) override {
        return WithTextKey(key, [&](IZqVariant* k) { return Set(k, value); });
    }

    int SetIntKey(std::int32_t key, IZqVariant* value) override {
        return WithIntKey(key, [&](IZqVariant* k) { return Set(k, value); });
    }

    // The lambda refers to `text` by reference, which works because SetBuilt runs it before
    // returning.
    int SetString(const char* key, const char* value) override {
        ZqSharedPtrT<IZqString> text = ZqMakeString(value, 0);
        if (text.IsNull()) return kZqErrOutOfMemory;
        return SetBuilt(key, kZqKindString,
                        [&](IZqVariant* v) { return v->SetString(text.Get()); });
    }

    int SetInt32(const char* key, std::int32_t value) override {
        return SetBuilt(key, kZqKindInt32, [&](IZqVariant* v) { return v->SetInt32(value); });
    }

    int SetInt64(const char* key, std::int64_t value) override {
        return SetBuilt(key, kZqKindInt64, [&](IZqVariant* v) { return v->SetInt64(value); });
    }

    int SetDouble(const char* key, double value) override {
        return SetBuilt(key, kZqKindDouble, [&](IZqVariant* v) { return v->SetDouble(value); });
    }

    int SetObject(const char* key, ISharedObject* object) override {
        return SetBuilt(key, kZqKindObject, [&](IZqVariant* v) { return v->SetObject(object); });
    }

    int GetIntKey(std::int32_t key, IZqVariant** value) override {
        return WithIntKey(key, [&](IZqVariant* k) { return Get(k, value); });
    }

    int GetTextKey(const char* key, IZqVariant** value) override {
        return WithTextKey(key, [&](IZqVariant* k) { return Get(k, value); });
    }

    bool ContainsIntKey(std::int32_t key) override {
        // Tests for exactly 1, since the helper may also return kZqErrOutOfMemory, which a plain
        // truth test would take for a hit.
        return WithIntKey(key, [&](IZqVariant* k) { return Contains(k) ? 1 : 0; }) == 1;
    }

    bool ContainsTextKey(const char* key) override {
        return WithTextKey(key, [&](IZqVariant* k) { return Contains(k) ? 1 : 0; }) == 1;
    }

private:
    using Entries = std::map<VariantPtr, VariantPtr, KeyLess>;

    // Screens the key first, so the tree is searched only with keys that have a place in its
    // order.
    Entries::iterator Find(IZqVariant* key) {
        if (!IsOrderable(key)) return m_entries.end();
        return m_entries.find(VariantPtr(key));
    }

    // Builds a text variant, runs `use` on it and returns its result. On a dictionary of another
    // key kind, Set and Get then answer kZqErrInvalidArg.
    template <typename Use>
    static int WithTextKey(const char* key, Use use) {
        ZqSharedPtrT<IZqString> text = ZqMakeString(key, 0);
        ZqSharedPtrT<IZqVariant> variant;
        if (text.IsNull() || CreateVariantObject(&variant) != 0) return kZqErrOutOfMemory;
        variant->SetKind(kZqKindString);
        variant->SetString(text.Get());
        return use(variant.Get());
    }

    template <typename Use>
    static int WithIntKey(std::int32_t key, Use use) {
        ZqSharedPtrT<IZqVariant> variant;
        if (CreateVariantObject(&variant) != 0) return kZqErrOutOfMemory;
        variant->SetKind(kZqKindInt32);
        variant->SetInt32(key);
        return use(variant.Get());
    }

    // Fills a new value variant before touching the dictionary, so a failed allocation leaves the
    // entries as they were. Replacing a key's value swaps in this new variant and does not write
    // into the old one.
    template <typename Fill>
    int SetBuilt(const char* key, std::int32_t kind, Fill fill) {
        ZqSharedPtrT<IZqVariant> value;
        if (CreateVariantObject(&value) != 0) return kZqErrOutOfMemory;
        value->SetKind(kind);
        fill(value.Get());
        return SetTextKey(key, value.Get());
    }

    Entries m_entries;
    // Pairs whose key fails IsOrderable, in the order they were set.
    std::vector<std::pair<VariantPtr, VariantPtr>> m_unordered;
    const std::int32_t m_keyKind;
};

int CreateDictionaryObject(std::int32_t keyKind, IZqDictionary** out) {
    return ZqCreateObject<ZqDictionaryImpl>(out, keyKind);
}

}  // namespace qmx
