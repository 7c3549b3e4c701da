#pragma once
// The string and array value objects. Value objects take no lock: one thread at
// a time per object; only the reference count may change from several threads.

#include <cstdint>

#include "framework/ISharedObject.h"

namespace qmx {

// An 8-bit text with its own length (zero bytes inside count), always followed
// by a terminating zero byte. Bytes are kept as given, in the caller's encoding.
class QMX_INTERFACE IZqString : public ISharedObject {
public:
    // Appends `length` bytes; length 0 means up to data's terminating zero.
    virtual int Append(const char* data, std::uint32_t length) = 0;
    // Appends all bytes of `other`, zero bytes included.
    virtual int AppendString(IZqString* other) = 0;
    // The text, valid until the string is next changed or destroyed.
    virtual const char* CStr() = 0;
    virtual int GetLength(std::int32_t* length) = 0;
    virtual int IsEmpty(bool* empty) = 0;
    virtual int Clear() = 0;

protected:
    ~IZqString() = default;
};

// An array of shared objects in the order appended; null elements are allowed.
class QMX_INTERFACE IZqArray : public ISharedObject {
public:
    virtual std::uint32_t GetCount() = 0;
    virtual void Clear() = 0;
    virtual int Append(ISharedObject* item) = 0;
    // kZqErrPastEnd when index is not below the count.
    virtual int GetAt(std::uint32_t index, ISharedObject** item) = 0;
    // Removes the first element that is `item`; kZqErrNotFound when none is.
    virtual int Remove(ISharedObject* item) = 0;

protected:
    ~IZqArray() = default;
};

}  // namespace qmx
