#pragma once
// An ordered map from 8-bit text keys (matched byte for byte, with case) to
// strings. Every value stored is a fresh copy of the text given.

#include "framework/ISharedObject.h"

namespace qmx {

class IZqString;
template <typename T>
class IZqForwardList;

class QMX_INTERFACE IZqStringKeyValueCollection : public ISharedObject {
public:
    virtual int Put(IZqString* key, IZqString* value) = 0;
    virtual int PutTextKey(const char* key, IZqString* value) = 0;
    virtual int PutText(const char* key, const char* value) = 0;
    // Hands out the collection's own value string (not a copy).
    virtual int Lookup(const char* key, IZqString** value) = 0;
    virtual int Remove(const char* key) = 0;
    virtual bool IsMissing(const char* key) = 0;
    // A new forward list of copies of the keys in ascending order.
    virtual int GetKeys(IZqForwardList<IZqString>** keys) = 0;

protected:
    ~IZqStringKeyValueCollection() = default;
};

}  // namespace qmx
