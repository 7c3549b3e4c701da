/*
 * Pins down how the variant and the dictionary keyed by variants behave, through their interfaces
 * alone. Small builders create a variant, set its kind first and its value second, because a
 * setter refuses a kind that does not fit. The variant tests cover kind checks, storage,
 * comparison, reference counts and copying. The dictionary tests then show the same rules at work
 * in keys: text matched without regard to case, integers in numeric order, and kinds whose equal
 * values still do not match. Expected reference counts include the smart pointers the test itself
 * holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "framework/ZqValueObjects.h"
#include "tests/framework/Probe.h"

namespace qmx::test {
namespace {

// The kind goes in before any typed setter runs, since a variant left at kZqKindEmpty refuses even
// SetInt32. EXPECT_EQ is used because the ASSERT macros need a function that returns void.
ZqSharedPtrT<IZqVariant> NewVariant(std::int32_t kind = kZqKindEmpty) {
    ZqSharedPtrT<IZqVariant> v;
    EXPECT_EQ(CreateVariantObject(&v), 0);
    v->SetKind(kind);
    return v;
}

ZqSharedPtrT<IZqVariant> Int32(std::int32_t value) {
    ZqSharedPtrT<IZqVariant> v = NewVariant(kZqKindInt32);
    v->SetInt32(value);
    return v;
}

// The temporary from ZqMakeString gives up its reference at the end of the SetString statement, so
// text read later depends on what the variant itself keeps.
ZqSharedPtrT<IZqVariant> Text(const char* text) {
    ZqSharedPtrT<IZqVariant> v = NewVariant(kZqKindString);
    v->SetString(ZqMakeString(text, 0).Get());
    return v;
}

ZqSharedPtrT<IZqVariant> Double(double value) {
    ZqSharedPtrT<IZqVariant> v = NewVariant(kZqKindDouble);
    v->SetDouble(value);
    return v;
}

// ---- Variant -------------------------------------------------------------

TEST(ZqVariantTest, NewVariantRefusesEveryTypedAccess) {
    ZqSharedPtrT<IZqVariant> v = NewVariant();
    EXPECT_EQ(v->GetKind(), kZqKindEmpty);
    // The outputs stay uninitialised on purpose: each getter has to refuse, and only its return
    // code is looked at.
    std::int16_t i16;
    std::int32_t i32;
    double d;
    std::int64_t i64;
    std::int8_t i8;
    std::uint32_t u32;
    std::uint8_t b;
    ISharedObject* o;
    IZqString* s;
    EXPECT_EQ(v->GetInt16(&i16), kZqErrInvalidArg);
    EXPECT_EQ(v->GetInt32(&i32), kZqErrInvalidArg);
    EXPECT_EQ(v->GetDouble(&d), kZqErrInvalidArg);
    EXPECT_EQ(v->GetInt64(&i64), kZqErrInvalidArg);
    EXPECT_EQ(v->GetInt8(&i8), kZqErrInvalidArg);
    EXPECT_EQ(v->GetUInt32(&u32), kZqErrInvalidArg);
    EXPECT_EQ(v->GetByte(&b), kZqErrInvalidArg);
    EXPECT_EQ(v->GetObject(&o), kZqErrInvalidArg);
    EXPECT_EQ(v->GetString(&s), kZqErrInvalidArg);
    EXPECT_EQ(v->GetArray(&o), kZqErrInvalidArg);
    EXPECT_EQ(v->SetInt32(1), kZqErrInvalidArg);
    // These conversions have no way to report an error. An empty variant gives null or zero, so a
    // caller that must tell empty from zero has to ask GetKind.
    EXPECT_EQ(v->GetText(), nullptr);
    EXPECT_EQ(v->AsInt64(), 0);
    EXPECT_EQ(v->AsDouble(), 0.0);
}

// One row of the setter table: the kind given to a fresh variant, the call to try, and the code it
// must return. The lambdas capture nothing, which lets them convert to the plain function pointer.
struct SetterCase {
    std::int32_t kind;
    int (*set)(IZqVariant*);
    int result;
};

// A setter is not tied to one kind. SetInt16 succeeds on kinds 1 to 4 and is refused on 5, while
// SetInt32 succeeds on 2 to 4 and is refused on 1 and 6. SetArray takes 0x100 and 0x101 but not
// 16, which belongs to SetObject.
TEST(ZqVariantTest, SettersAcceptOnlyTheirKinds) {
    const auto i16 = [](IZqVariant* v) { return v->SetInt16(7); };
    const auto i32 = [](IZqVariant* v) { return v->SetInt32(7); };
    const auto u32 = [](IZqVariant* v) { return v->SetUInt32(5); };
    const auto i64 = [](IZqVariant* v) { return v->SetInt64(7); };
    const auto dbl = [](IZqVariant* v) { return v->SetDouble(1.5); };
    const auto i8 = [](IZqVariant* v) { return v->SetInt8(1); };
    const auto byte = [](IZqVariant* v) { return v->SetByte(1); };
    // Null is an accepted value for arrays and objects, so these rows test the kind check without
    // needing a real object.
    const auto arr = [](IZqVariant* v) { return v->SetArray(nullptr); };
    const auto obj = [](IZqVariant* v) { return v->SetObject(nullptr); };
    const SetterCase cases[] = {
        {1, i16, 0},
        {2, i16, 0},
        {3, i16, 0},
        {4, i16, 0},
        {5, i16, kZqErrInvalidArg},
        {1, i32, kZqErrInvalidArg},
        {2, i32, 0},
        {3, i32, 0},
        {4, i32, 0},
        {6, i32, kZqErrInvalidArg},
        {6, u32, 0},
        {5, u32, kZqErrInvalidArg},
        {3, i64, 0},
        {2, i64, kZqErrInvalidArg},
        {4, dbl, 0},
        {3, dbl, kZqErrInvalidArg},
        {5, i8, 0},
        {7, byte, 0},
        {5, byte, kZqErrInvalidArg},
        {0x100, arr, 0},
        {0x101, arr, 0},
        {16, arr, kZqErrInvalidArg},
        {16, obj, 0},
        {17, obj, kZqErrInvalidArg},
    };
    for (const SetterCase& c : cases) {
        ZqSharedPtrT<IZqVariant> v = NewVariant(c.kind);
        EXPECT_EQ(c.set(v.Get()), c.result) << "kind " << c.kind;
        // The kind must be the same after the call, accepted or refused: a setter fills the kind
        // that is there and does not convert the variant to its own.
        EXPECT_EQ(v->GetKind(), c.kind);
    }
}

TEST(ZqVariantTest, NarrowSettersWriteOnlyTheirBytes) {
    ZqSharedPtrT<IZqVariant> v = NewVariant(kZqKindInt64);
    v->SetInt16(7);
    std::int64_t i64 = 0;
    EXPECT_EQ(v->GetInt64(&i64), 0);
    EXPECT_EQ(i64, 7);

    v->SetKind(kZqKindInt32);
    // Only the low 16 bits are written, with no sign extension. -1 is stored as 0xFFFF and the
    // upper half is zero, so GetInt32 reads 65535 and not -1.
    v->SetInt16(-1);
    std::int32_t i32 = 0;
    EXPECT_EQ(v->GetInt32(&i32), 0);
    EXPECT_EQ(i32, 65535);

    v->SetKind(kZqKindInt16);
    v->SetInt16(0x1234);
    // The Get functions are stricter than the As functions: GetInt32 refuses a 16-bit variant,
    // while AsInt32 widens the same value to 0x1234.
    EXPECT_EQ(v->GetInt32(&i32), kZqErrInvalidArg);
    EXPECT_EQ(v->AsInt32(), 0x1234);
    EXPECT_EQ(v->GetInt32(nullptr), kZqErrInvalidArg);
}

TEST(ZqVariantTest, CompareByKind) {
    struct Case {
        ZqSharedPtrT<IZqVariant> a;
        ZqSharedPtrT<IZqVariant> b;
        int expected;
    };
    ZqSharedPtrT<IZqVariant> i64 = NewVariant(kZqKindInt64);
    ZqSharedPtrT<IZqVariant> byteA = NewVariant(kZqKindByte);
    ZqSharedPtrT<IZqVariant> byteB = NewVariant(kZqKindByte);
    byteA->SetByte(1);
    byteB->SetByte(1);
    ZqSharedPtrT<IZqVariant> u1 = NewVariant(kZqKindUInt32);
    ZqSharedPtrT<IZqVariant> u2 = NewVariant(kZqKindUInt32);
    // This pair tells unsigned from signed comparison. Read as signed, 0xFFFFFFFF would be -1 and
    // sort below 1, but the table expects 1.
    u1->SetUInt32(0xFFFFFFFFu);
    u2->SetUInt32(1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The result -1 has two meanings. It says "less", as for 3 against 5, and it is also the
    // answer for pairs without an order: two empty variants, equal bytes, two NaNs, two arrays.
    // Different kinds give -2, so i64 needs no value.
    const Case cases[] = {
        {Int32(5), Int32(3), 1},
        {Int32(3), Int32(5), -1},
        {Int32(3), Int32(3), 0},
        {Int32(-3), Int32(3), -1},
        {Int32(3), i64, -2},
        {NewVariant(), NewVariant(), -1},
        {byteA, byteB, -1},
        {u1, u2, 1},
        {Double(0.0), Double(-0.0), 0},
        {Double(2.0), Double(1.0), 1},
        {Double(nan), Double(nan), -1},
        {Text("Abc"), Text("aBC"), 0},
        {Text("ab"), Text("abc"), -99},
        {NewVariant(0x100), NewVariant(0x100), -1},
    };
    for (const Case& c : cases) {
        const int result = c.a->Compare(c.b.Get());
        // -99 is a marker in the table, not a result. For "ab" against "abc" only the sign is
        // fixed, so any negative number passes.
        if (c.expected == -99) {
            EXPECT_LT(result, 0);
        } else {
            EXPECT_EQ(result, c.expected) << "kind " << c.a->GetKind();
        }
    }
}

TEST(ZqVariantTest, ObjectsAreCountedAndShared) {
    // Declared before the probe, which is given its address, so that it outlives the probe.
    int destroyed = 0;
    ZqSharedPtrT<IProbe> probe(new ProbeImpl(&destroyed));
    ZqSharedPtrT<IZqVariant> v = NewVariant(kZqKindObject);
    v->SetObject(probe.Get());
    EXPECT_EQ(RefCount(probe.Get()), 2);
    // Storing the object the variant already holds must not add a reference: the two holders are
    // still probe and v.
    v->SetObject(probe.Get());
    EXPECT_EQ(RefCount(probe.Get()), 2);

    ZqSharedPtrT<IZqVariant> copy = NewVariant();
    EXPECT_EQ(v->CopyTo(copy.Get()), 0);
    EXPECT_EQ(copy->GetKind(), kZqKindObject);
    // Three holders now: probe, v and copy. Copying an object variant shares the object, unlike
    // text, which is duplicated.
    EXPECT_EQ(RefCount(probe.Get()), 3);
    ZqSharedPtrT<ISharedObject> got;
    EXPECT_EQ(copy->GetObject(&got), 0);
    EXPECT_EQ(got.Get(), static_cast<ISharedObject*>(probe.Get()));
    // Drops the reference GetObject handed out. Clear then releases the one in v and the next
    // assignment the one in copy, which brings the count back to 1.
    got = ZqSharedPtrT<ISharedObject>();
    v->Clear();
    EXPECT_EQ(v->GetKind(), kZqKindEmpty);
    copy = ZqSharedPtrT<IZqVariant>();
    EXPECT_EQ(RefCount(probe.Get()), 1);

    // Every kind with the array bit holds its object until cleared.
    ZqSharedPtrT<IZqVariant> array = NewVariant(0x101);
    array->SetArray(probe.Get());
    EXPECT_EQ(RefCount(probe.Get()), 2);
    array = ZqSharedPtrT<IZqVariant>();
    EXPECT_EQ(RefCount(probe.Get()), 1);
    EXPECT_EQ(destroyed, 0);
}

TEST(ZqVariantTest, CopyOfATextIsANewString) {
    ZqSharedPtrT<IZqVariant> v = Text("abc");
    // The target starts with another kind to show that CopyTo replaces the kind along with the
    // value.
    ZqSharedPtrT<IZqVariant> copy = NewVariant(kZqKindInt32);
    v->CopyTo(copy.Get());
    EXPECT_STREQ(copy->GetText(), "abc");
    ZqSharedPtrT<IZqString> original;
    ZqSharedPtrT<IZqString> copied;
    v->GetString(&original);
    copy->GetString(&copied);
    EXPECT_NE(original.Get(), copied.Get());
    EXPECT_EQ(RefCount(copied.Get()), 2);  // the copy's variant holds the only other one
    // Changing the copied string proves the two are separate: if they shared it, v would now read
    // "abcd".
    copied->Append("d", 0);
    EXPECT_STREQ(v->GetText(), "abc");

    ZqSharedPtrT<IZqVariant> u = NewVariant(kZqKindUInt32);
    u->SetUInt32(42);
    u->CopyTo(copy.Get());
    std::uint32_t value = 0;
    EXPECT_EQ(copy->GetUInt32(&value), 0);
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(copy->CopyTo(copy.Get()), 0);  // onto itself changes nothing
    EXPECT_EQ(copy->AsUInt32(), 42u);
}

// ---- Dictionary ----------------------------------------------------------

std::string KeyList(IZqDictionary* d) {
    ZqSharedPtrT<IZqList> keys;
    EXPECT_EQ(d->GetKeys(&keys), 0);
    std::string joined;
    for (keys->MoveFirst(); keys->HasCurrent(); keys->MoveNext()) {
        ZqSharedPtrT<ISharedObject> item;
        keys->GetCurrent(&item);
        // The list hands out plain shared objects, and this cast is unchecked, so it relies on
        // each key being a variant. Kinds other than text go through AsInt32, which limits the
        // helper to text and integer dictionaries. Keys -5, 3 and 10 give "-5,3,10,".
        auto* key = static_cast<IZqVariant*>(item.Get());
        joined += key->GetKind() == kZqKindString ? std::string(key->GetText())
                                                  : std::to_string(key->AsInt32());
        joined += ",";
    }
    return joined;
}

ZqSharedPtrT<IZqDictionary> NewDictionary(std::int32_t keyKind) {
    ZqSharedPtrT<IZqDictionary> d;
    EXPECT_EQ(CreateDictionaryObject(keyKind, &d), 0);
    return d;
}

TEST(ZqDictionaryTest, TextKeysIgnoreLetterCaseAndKeepTheFirstSpelling) {
    ZqSharedPtrT<IZqDictionary> d = NewDictionary(kZqKindString);
    EXPECT_EQ(d->SetInt32("Name", 1), 0);
    // Matches the entry made for "Name", so the count stays 1 and only the value changes.
    EXPECT_EQ(d->SetInt32("NAME", 2), 0);
    EXPECT_EQ(d->GetCount(), 1u);
    ZqSharedPtrT<IZqVariant> value;
    EXPECT_EQ(d->GetTextKey("name", &value), 0);
    EXPECT_EQ(value->GetKind(), kZqKindInt32);
    EXPECT_EQ(value->AsInt32(), 2);
    EXPECT_EQ(KeyList(d.Get()), "Name,");

    d->SetString("b", "x");
    d->SetInt64("A", 1);
    d->SetDouble("c", 2.5);
    d->SetObject("d", nullptr);
    // The order ignores case, which puts Name after d. By byte value it would come before b.
    EXPECT_EQ(KeyList(d.Get()), "A,b,c,d,Name,");
    EXPECT_TRUE(d->ContainsTextKey("B"));
    d->GetTextKey("b", &value);
    EXPECT_STREQ(value->GetText(), "x");
    EXPECT_EQ(d->SetTextKey(nullptr, Int32(3).Get()), 0);  // a null text key is the empty text
    EXPECT_TRUE(d->ContainsTextKey(""));
}

TEST(ZqDictionaryTest, KeysOfAnotherKindAreRefused) {
    ZqSharedPtrT<IZqDictionary> d = NewDictionary(kZqKindString);
    EXPECT_EQ(d->SetIntKey(1, Int32(1).Get()), kZqErrInvalidArg);
    EXPECT_EQ(d->GetCount(), 0u);
    // Contains can only answer true or false, so a key of the wrong kind looks the same as an
    // absent one here; the other calls return kZqErrInvalidArg.
    EXPECT_FALSE(d->ContainsIntKey(1));
    IZqVariant* untouched = nullptr;
    EXPECT_EQ(d->GetIntKey(1, &untouched), kZqErrInvalidArg);
    EXPECT_EQ(d->Remove(Int32(1).Get()), kZqErrInvalidArg);
    EXPECT_EQ(d->Set(nullptr, Int32(1).Get()), kZqErrInvalidArg);
}

TEST(ZqDictionaryTest, IntegerKeysInOrderAndAbsentKeys) {
    ZqSharedPtrT<IZqDictionary> d = NewDictionary(kZqKindInt32);
    // Inserted out of order, so the ascending list that follows is the dictionary's own doing.
    for (const int key : {-5, 10, 3}) d->SetIntKey(key, Int32(key * 2).Get());
    EXPECT_EQ(KeyList(d.Get()), "-5,3,10,");
    IZqVariant* untouched = nullptr;
    EXPECT_EQ(d->GetIntKey(4, &untouched), kZqErrNotFound);
    EXPECT_EQ(untouched, nullptr);
    // Removing an absent key also returns 0, so the code does not tell whether an entry went away.
    // The count does: three entries less key 3 leave two.
    EXPECT_EQ(d->Remove(Int32(4).Get()), 0);
    EXPECT_EQ(d->Remove(Int32(3).Get()), 0);
    EXPECT_EQ(d->GetCount(), 2u);
    EXPECT_FALSE(d->ContainsIntKey(3));
    // The type in the name is that of the value. The key is text, so a dictionary with Int32 keys
    // refuses it.
    EXPECT_EQ(d->SetInt32("text", 1), kZqErrInvalidArg);
    EXPECT_EQ(KeyList(NewDictionary(kZqKindInt32).Get()), "");
}

TEST(ZqDictionaryTest, StoredValuesAreTheCallersObjectsAndAreReleasedOnce) {
    ZqSharedPtrT<IZqDictionary> d = NewDictionary(kZqKindInt32);
    ZqSharedPtrT<IZqVariant> key = Int32(1);
    ZqSharedPtrT<IZqVariant> first = Int32(100);
    ZqSharedPtrT<IZqVariant> second = Int32(200);
    d->Set(key.Get(), first.Get());
    first->SetInt32(101);  // seen through the dictionary: same object
    ZqSharedPtrT<IZqVariant> got;
    d->GetIntKey(1, &got);
    EXPECT_EQ(got.Get(), first.Get());
    EXPECT_EQ(got->AsInt32(), 101);
    // Gives back the reference from GetIntKey before counting; what remains is the test's pointer
    // and the dictionary.
    got = ZqSharedPtrT<IZqVariant>();
    EXPECT_EQ(RefCount(first.Get()), 2);

    d->Set(Int32(1).Get(), second.Get());  // replaces the value, keeps the key object
    EXPECT_EQ(RefCount(first.Get()), 1);
    EXPECT_EQ(RefCount(second.Get()), 2);
    EXPECT_EQ(RefCount(key.Get()), 2);
    d->Clear();
    EXPECT_EQ(RefCount(second.Get()), 1);
    EXPECT_EQ(RefCount(key.Get()), 1);

    d->Set(key.Get(), nullptr);  // a null value is an entry too
    EXPECT_TRUE(d->ContainsIntKey(1));
    // Starts as a non-null pointer so that the null written by GetIntKey can be seen.
    IZqVariant* nullValue = first.Get();
    EXPECT_EQ(d->GetIntKey(1, &nullValue), 0);
    EXPECT_EQ(nullValue, nullptr);
    d = ZqSharedPtrT<IZqDictionary>();
    EXPECT_EQ(RefCount(key.Get()), 1);
}

TEST(ZqDictionaryTest, KeysWithoutAnOrderAreStoredButNeverFound) {
    ZqSharedPtrT<IZqDictionary> doubles = NewDictionary(kZqKindDouble);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    doubles->Set(Double(1.0).Get(), Int32(1).Get());
    doubles->Set(Double(nan).Get(), Int32(2).Get());
    // Two NaNs do not compare as equal, so this does not replace the entry before it. Together
    // with 1.0 that makes three.
    doubles->Set(Double(nan).Get(), Int32(3).Get());
    EXPECT_EQ(doubles->GetCount(), 3u);
    EXPECT_TRUE(doubles->Contains(Double(1.0).Get()));
    EXPECT_TRUE(doubles->Contains(Double(-0.0 + 1.0).Get()));
    EXPECT_FALSE(doubles->Contains(Double(nan).Get()));

    ZqSharedPtrT<IZqDictionary> bytes = NewDictionary(kZqKindByte);
    ZqSharedPtrT<IZqVariant> key = NewVariant(kZqKindByte);
    bytes->Set(key.Get(), nullptr);
    // Bytes do not match even when key and stored key are the same object. The second Set
    // therefore adds another entry, Contains finds neither, and Remove returns 0 and leaves both.
    bytes->Set(key.Get(), nullptr);
    EXPECT_EQ(bytes->GetCount(), 2u);
    EXPECT_FALSE(bytes->Contains(key.Get()));
    EXPECT_EQ(bytes->Remove(key.Get()), 0);
    EXPECT_EQ(bytes->GetCount(), 2u);
}

}  // namespace
}  // namespace qmx::test
