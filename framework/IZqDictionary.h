#pragma once
// An ordered map from variant keys of one kind (fixed at creation) to variant
// values, ordered and matched by IZqVariant::Compare: text keys (kind 17) match
// regardless of the case of ASCII letters.

#include <cstdint>

#include "framework/ISharedObject.h"

namespace qmx {

class IZqList;
class IZqVariant;

class QMX_INTERFACE IZqDictionary : public ISharedObject {
public:
    virtual std::uint32_t GetCount() = 0;
    virtual void Clear() = 0;
    virtual int SetObject(const char* key, ISharedObject* object) = 0;
    virtual int SetIntKey(std::int32_t key, IZqVariant* value) = 0;
    virtual int SetString(const char* key, const char* value) = 0;
    virtual int SetInt32(const char* key, std::int32_t value) = 0;
    virtual int SetInt64(const char* key, std::int64_t value) = 0;
    virtual int SetDouble(const char* key, double value) = 0;
    virtual int SetTextKey(const char* key, IZqVariant* value) = 0;
    // Stores the given key and value objects themselves; an existing key keeps
    // its first key object and gets the new value.
    virtual int Set(IZqVariant* key, IZqVariant* value) = 0;
    // Hands out the stored value object (not a copy).
    virtual int Get(IZqVariant* key, IZqVariant** value) = 0;
    virtual int GetIntKey(std::int32_t key, IZqVariant** value) = 0;
    virtual int GetTextKey(const char* key, IZqVariant** value) = 0;
    virtual bool ContainsIntKey(std::int32_t key) = 0;
    virtual bool ContainsTextKey(const char* key) = 0;
    virtual bool Contains(IZqVariant* key) = 0;
    // 0 whether or not the key was present.
    virtual int Remove(IZqVariant* key) = 0;
    // A new list of copies of the keys in ascending order.
    virtual int GetKeys(IZqList** keys) = 0;

protected:
    ~IZqDictionary() = default;
};

}  // namespace qmx
