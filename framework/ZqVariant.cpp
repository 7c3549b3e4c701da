// The variant: eight bytes of storage and a kind number.
#include <cmath>
#include <cstring>

#include "framework/ZqPlatform.h"
#include "framework/ZqValueObjects.h"

namespace qmx {

namespace {

// The array bit can stand beside other bits of the kind number, so it is masked out rather than
// compared.
bool IsArrayKind(std::int32_t kind) {
    return (kind & kZqKindArray) != 0;
}

// Kinds whose storage holds a counted object pointer. Every kind with the array
// bit holds one, so that none leaks whatever kind took it.
bool HoldsObject(std::int32_t kind) {
    return kind == kZqKindObject || kind == kZqKindString || IsArrayKind(kind);
}

template <typename V>
int Order(V a, V b) {
    if (a == b) return 0;
    return a > b ? 1 : -1;
}

}  // namespace

// The kind decides how the eight bytes are read and whether they hold a counted reference, so the
// two must change together. A caller sets the kind first and then uses the setter that fits it; a
// setter that does not fit the kind answers kZqErrInvalidArg and changes nothing.
class ZqVariantImpl : public ZqSharedObjectImplT<IZqVariant> {
public:
    ~ZqVariantImpl() override { Clear(); }

    void SetKind(std::int32_t kind) override {
        // Clear has to run under the old kind, because that kind tells whether a reference must be
        // released. The new kind then starts on zeroed storage: numbers read as 0 and Held() is
        // null.
        Clear();
        m_kind = kind;
    }

    std::int32_t GetKind() override { return m_kind; }

    void Clear() override {
        if (HoldsObject(m_kind)) {
            if (ISharedObject* held = Held()) held->Release();
        }
        // The zeroing is more than tidiness: Hold releases whatever pointer it finds in the
        // storage, so old bytes must not survive a change of kind.
        std::memset(m_value, 0, sizeof m_value);
        m_kind = kZqKindEmpty;
    }

    int Compare(IZqVariant* other) override {
        // -2 means "not comparable" and is kept apart from the orderings -1, 0 and 1; no
        // conversion between number kinds is tried.
        if (other == nullptr || other->GetKind() != m_kind) return -2;
        switch (m_kind) {
            case kZqKindInt16:
                return Order(AsInt16(), other->AsInt16());
            case kZqKindInt32:
                return Order(AsInt32(), other->AsInt32());
            case kZqKindInt64:
                return Order(AsInt64(), other->AsInt64());
            case kZqKindInt8:
                return Order(AsInt8(), other->AsInt8());
            case kZqKindUInt32:
                return Order(AsUInt32(), other->AsUInt32());
            case kZqKindObject:
                // Objects are ordered by address, read as an unsigned number, so 0 means the same
                // object and not equal contents.
                return Order(static_cast<std::uint64_t>(AsInt64()),
                             static_cast<std::uint64_t>(other->AsInt64()));
            case kZqKindDouble: {
                const double a = AsDouble();
                const double b = other->AsDouble();
                // With a NaN on either side the answer is -1 in both directions, so such values
                // have no consistent sort order.
                if (std::isnan(a) || std::isnan(b)) return -1;
                return Order(a, b);
            }
            case kZqKindString: {
                // A kind-17 variant without a string compares as the empty text.
                const char* a = GetText();
                const char* b = other->GetText();
                return zq_stricmp(a != nullptr ? a : "", b != nullptr ? b : "");
            }
            default:
                // Kinds without a case end here, the empty kind among them: two empty variants
                // compare as -1, not 0.
                return -1;
        }
    }

    int CopyTo(IZqVariant* destination) override {
        if (destination == nullptr) return kZqErrInvalidArg;
        // Copying onto itself must stop here, as the Clear below would destroy the value before it
        // is read.
        if (destination == this) return 0;
        destination->Clear();
        // The kind goes first because the typed setters refuse a variant of another kind.
        destination->SetKind(m_kind);
        switch (m_kind) {
            case kZqKindInt16:
                return destination->SetInt16(AsInt16());
            case kZqKindInt32:
                return destination->SetInt32(AsInt32());
            case kZqKindInt64:
                return destination->SetInt64(AsInt64());
            case kZqKindDouble:
                return destination->SetDouble(AsDouble());
            case kZqKindInt8:
                return destination->SetInt8(AsInt8());
            case kZqKindUInt32:
                return destination->SetUInt32(AsUInt32());
            case kZqKindByte:
                return destination->SetByte(AsByte());
            case kZqKindObject:
                // The destination is given the very same object, whereas the string case below
                // makes a new string.
                return destination->SetObject(Held());
            case kZqKindString:
                if (Held() != nullptr) {
                    // The copy keeps later changes to one variant's string from showing in the
                    // other. Length 0 makes it run up to the first zero byte.
                    ZqSharedPtrT<IZqString> copy = ZqMakeString(GetText(), 0);
                    if (!copy.IsNull()) destination->SetString(copy.Get());
                }
                return 0;
            default:
                // Arrays are passed on as the same object. For the remaining kinds, such as empty,
                // the kind alone is carried over.
                if (IsArrayKind(m_kind)) destination->SetArray(Held());
                return 0;
        }
    }

    int SetInt16(std::int16_t value) override {
        // This accepts a range of kind numbers, not one kind, and Store writes two bytes without
        // converting. An int32 variant holding 0x00010002 reads 0x00010005 after SetInt16(5) on a
        // little-endian machine.
        return m_kind >= kZqKindInt16 && m_kind <= kZqKindDouble ? Store(value) : kZqErrInvalidArg;
    }
    int SetInt32(std::int32_t value) override {
        return m_kind >= kZqKindInt32 && m_kind <= kZqKindDouble ? Store(value) : kZqErrInvalidArg;
    }
    // These setters want exactly their own kind, unlike the two above.
    int SetDouble(double value) override { return StoreIf(kZqKindDouble, value); }
    int SetInt64(std::int64_t value) override { return StoreIf(kZqKindInt64, value); }
    int SetInt8(std::int8_t value) override { return StoreIf(kZqKindInt8, value); }
    int SetUInt32(std::uint32_t value) override { return StoreIf(kZqKindUInt32, value); }
    int SetByte(std::uint8_t value) override { return StoreIf(kZqKindByte, value); }

    int SetObject(ISharedObject* object) override {
        return m_kind == kZqKindObject ? Hold(object) : kZqErrInvalidArg;
    }
    int SetString(IZqString* string) override {
        return m_kind == kZqKindString ? Hold(string) : kZqErrInvalidArg;
    }
    int SetArray(ISharedObject* object) override {
        return IsArrayKind(m_kind) ? Hold(object) : kZqErrInvalidArg;
    }

    // The getters convert nothing: GetInt32 on an int16 variant fails and leaves the output alone.
    int GetInt16(std::int16_t* out) override { return LoadIf(kZqKindInt16, out); }
    int GetInt32(std::int32_t* out) override { return LoadIf(kZqKindInt32, out); }
    int GetDouble(double* out) override { return LoadIf(kZqKindDouble, out); }
    int GetInt64(std::int64_t* out) override { return LoadIf(kZqKindInt64, out); }
    int GetInt8(std::int8_t* out) override { return LoadIf(kZqKindInt8, out); }
    int GetUInt32(std::uint32_t* out) override { return LoadIf(kZqKindUInt32, out); }
    int GetByte(std::uint8_t* out) override { return LoadIf(kZqKindByte, out); }

    int GetObject(ISharedObject** out) override {
        if (m_kind != kZqKindObject || out == nullptr) return kZqErrInvalidArg;
        // A variant of the right kind that holds nothing still answers 0 and writes null, so
        // callers must test the pointer as well as the result.
        return HandOutHeld(out);
    }
    int GetString(IZqString** out) override {
        if (m_kind != kZqKindString || out == nullptr) return kZqErrInvalidArg;
        return HandOutHeld(out);
    }
    int GetArray(ISharedObject** out) override {
        if (!IsArrayKind(m_kind) || out == nullptr) return kZqErrInvalidArg;
        return HandOutHeld(out);
    }

    // The As methods read the leading bytes without looking at the kind, so the caller has to
    // check GetKind first. Cleared storage gives 0.
    std::int16_t AsInt16() override { return Load<std::int16_t>(); }
    std::int32_t AsInt32() override { return Load<std::int32_t>(); }
    double AsDouble() override { return Load<double>(); }
    std::int64_t AsInt64() override { return Load<std::int64_t>(); }
    std::int8_t AsInt8() override { return Load<std::int8_t>(); }
    std::uint32_t AsUInt32() override { return Load<std::uint32_t>(); }
    std::uint8_t AsByte() override { return Load<std::uint8_t>(); }

    // The text belongs to the held string: the pointer is good only while that string is alive and
    // unchanged. Null means another kind or no string held.
    const char* GetText() override {
        if (m_kind != kZqKindString) return nullptr;
        IZqString* string = static_cast<IZqString*>(Held());
        return string != nullptr ? string->CStr() : nullptr;
    }

private:
    // V must be trivially copyable and no larger than the eight bytes of m_value. Copying bytes
    // avoids reading the array through a pointer of another type.
    template <typename V>
    V Load() const {
        V v;
        std::memcpy(&v, m_value, sizeof v);
        return v;
    }

    // Writes the value's bytes at the start; the bytes behind stay.
    template <typename V>
    int Store(V v) {
        std::memcpy(m_value, &v, sizeof v);
        return 0;
    }

    template <typename V>
    int StoreIf(std::int32_t kind, V v) {
        return m_kind == kind ? Store(v) : kZqErrInvalidArg;
    }

    template <typename V>
    int LoadIf(std::int32_t kind, V* out) {
        if (m_kind != kind || out == nullptr) return kZqErrInvalidArg;
        *out = Load<V>();
        return 0;
    }

    // Held objects are stored as ISharedObject pointers; a string is stored as
    // its ISharedObject base, so it is converted back with a static cast.
    ISharedObject* Held() const { return Load<ISharedObject*>(); }

    template <typename T>
    int HandOutHeld(T** out) {
        // This cast is right only because the callers check the kind first and T matches what the
        // setter for that kind took.
        T* held = static_cast<T*>(Held());
        if (held != nullptr) held->AddRef();
        *out = held;
        return 0;
    }

    // The parameter type turns an IZqString into its ISharedObject base before the pointer is
    // stored, which Held() depends on. Null is allowed and just lets go of the previous object.
    int Hold(ISharedObject* object) {
        // The new reference is taken before the old one is released; otherwise setting the object
        // already held could destroy it in between.
        if (object != nullptr) object->AddRef();
        ISharedObject* previous = Held();
        Store(object);
        if (previous != nullptr) previous->Release();
        return 0;
    }

    // Eight bytes fit the widest values, a double, a 64-bit integer or a pointer. They start as
    // zero so that Held() is null before the first set.
    unsigned char m_value[8] = {};
    std::int32_t m_kind = kZqKindEmpty;
};

int CreateVariantObject(IZqVariant** out) {
    return ZqCreateObject<ZqVariantImpl>(out);
}

}  // namespace qmx
