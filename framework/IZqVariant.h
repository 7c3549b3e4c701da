#pragma once
// The tagged value: a number, a shared object or a string with a kind number.
// Typed setters and getters work only on a variant of their kind (set first with
// SetKind) and answer kZqErrInvalidArg otherwise; nothing converts.

#include <cstdint>

#include "framework/ISharedObject.h"

namespace qmx {

class IZqString;

// name, kind number
#define QMX_VARIANT_KINDS(X) \
    X(kZqKindEmpty, 0)       \
    X(kZqKindInt16, 1)       \
    X(kZqKindInt32, 2)       \
    X(kZqKindInt64, 3)       \
    X(kZqKindDouble, 4)      \
    X(kZqKindInt8, 5)        \
    X(kZqKindUInt32, 6)      \
    X(kZqKindByte, 7)        \
    X(kZqKindObject, 16)     \
    X(kZqKindString, 17)     \
    X(kZqKindArray, 0x100)

#define QMX_DECLARE_KIND(name, value) inline constexpr std::int32_t name = value;
QMX_VARIANT_KINDS(QMX_DECLARE_KIND)
#undef QMX_DECLARE_KIND

class QMX_INTERFACE IZqVariant : public ISharedObject {
public:
    // Clears, then sets the kind (any number).
    virtual void SetKind(std::int32_t kind) = 0;
    // -2 when the kinds differ; else 0 equal, 1 this greater, -1 otherwise; texts
    // compare case-insensitively; kinds without an order always give -1.
    virtual int Compare(IZqVariant* other) = 0;
    virtual std::int32_t GetKind() = 0;
    virtual void Clear() = 0;
    virtual int CopyTo(IZqVariant* destination) = 0;
    virtual int SetInt16(std::int16_t value) = 0;
    virtual int SetInt32(std::int32_t value) = 0;
    virtual int SetDouble(double value) = 0;
    virtual int SetInt64(std::int64_t value) = 0;
    virtual int SetInt8(std::int8_t value) = 0;
    virtual int SetUInt32(std::uint32_t value) = 0;
    virtual int SetByte(std::uint8_t value) = 0;
    virtual int SetObject(ISharedObject* object) = 0;
    virtual int SetString(IZqString* string) = 0;
    virtual int SetArray(ISharedObject* object) = 0;
    virtual int GetInt16(std::int16_t* out) = 0;
    virtual int GetInt32(std::int32_t* out) = 0;
    virtual int GetDouble(double* out) = 0;
    virtual int GetInt64(std::int64_t* out) = 0;
    virtual int GetInt8(std::int8_t* out) = 0;
    virtual int GetUInt32(std::uint32_t* out) = 0;
    virtual int GetByte(std::uint8_t* out) = 0;
    virtual int GetObject(ISharedObject** out) = 0;
    virtual int GetString(IZqString** out) = 0;
    virtual int GetArray(ISharedObject** out) = 0;
    // The stored bytes read as each type, whatever the kind.
    virtual std::int16_t AsInt16() = 0;
    virtual std::int32_t AsInt32() = 0;
    virtual double AsDouble() = 0;
    virtual std::int64_t AsInt64() = 0;
    virtual std::int8_t AsInt8() = 0;
    virtual std::uint32_t AsUInt32() = 0;
    virtual std::uint8_t AsByte() = 0;
    // The held string's text for kind 17, else null.
    virtual const char* GetText() = 0;

protected:
    ~IZqVariant() = default;
};

}  // namespace qmx
