// The string key-value collection: text keys in byte order, copied values.
#include <map>
#include <new>
#include <string>

#include "framework/ZqValueObjects.h"

namespace qmx {

// Put and PutTextKey reduce their arguments to plain text and end in PutText, the one place that
// writes entries. Values pass through as zero-terminated text, so a value with a zero byte inside
// is stored up to that byte.
class ZqStringKeyValueCollectionImpl : public ZqSharedObjectImplT<IZqStringKeyValueCollection> {
public:
    int Put(IZqString* key, IZqString* value) override {
        if (key == nullptr || value == nullptr) return kZqErrInvalidArg;
        return PutText(key->CStr(), value->CStr());
    }

    int PutTextKey(const char* key, IZqString* value) override {
        if (value == nullptr) return kZqErrInvalidArg;
        return PutText(key, value->CStr());
    }

    int PutText(const char* key, const char* value) override {
        if (key == nullptr || value == nullptr) return kZqErrInvalidArg;
        // The copy is made before the map is touched, so a failure here leaves the key's earlier
        // value in place.
        ZqSharedPtrT<IZqString> copy = ZqMakeString(value, 0);
        if (copy.IsNull()) return kZqErrOutOfMemory;
        try {
            // A key that is already present gets the new value in place of the old one.
            m_entries[key] = copy;
        } catch (const std::bad_alloc&) {
            return kZqErrOutOfMemory;
        }
        return 0;
    }

    int Lookup(const char* key, IZqString** value) override {
        if (key == nullptr) return kZqErrInvalidArg;
        // The transparent comparison std::less<> lets find compare the plain text directly,
        // without building a std::string for the search.
        const auto found = m_entries.find(key);
        if (found == m_entries.end()) return kZqErrNotFound;
        return found->second.CopyTo(value);
    }

    int Remove(const char* key) override {
        if (key == nullptr) return kZqErrInvalidArg;
        return m_entries.erase(key) == 0 ? kZqErrNotFound : 0;
    }

    bool IsMissing(const char* key) override {
        // A null key counts as missing rather than as an error.
        return key == nullptr || m_entries.find(key) == m_entries.end();
    }

    int GetKeys(IZqForwardList<IZqString>** keys) override {
        ZqSharedPtrT<IZqForwardList<IZqString>> list;
        if (CreateStringForwardListObject(&list) != 0) return kZqErrOutOfMemory;
        for (const auto& entry : m_entries) {
            // Keys go out as new strings, so a caller that changes one cannot disturb the map's
            // order.
            ZqSharedPtrT<IZqString> copy =
                ZqMakeString(entry.first.c_str(), static_cast<std::uint32_t>(entry.first.size()));
            if (copy.IsNull()) return kZqErrOutOfMemory;
            if (const int rc = list->Append(copy.Get()); rc != 0) return rc;
        }
        // The list is handed over once it is complete; the earlier returns drop it and leave the
        // caller's pointer alone.
        return list.CopyTo(keys);
    }

private:
    // std::less<std::string> compares bytes as unsigned numbers.
    std::map<std::string, ZqSharedPtrT<IZqString>, std::less<>> m_entries;
};

int CreateStringKeyValueCollectionObject(IZqStringKeyValueCollection** out) {
    return ZqCreateObject<ZqStringKeyValueCollectionImpl>(out);
}

}  // namespace qmx
