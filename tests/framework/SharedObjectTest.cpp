#include <gtest/gtest.h>

#include "framework/ZqResult.h"
#include "framework/ZqSharedPtr.h"
#include "tests/framework/Probe.h"

namespace qmx::test {
namespace {

// A callee in the out-parameter convention: writes `object` with one added
// reference.
int HandOut(IProbe* object, IProbe** out) {
    if (object != nullptr) object->AddRef();
    *out = object;
    return 0;
}

// A callee that looks at its out-parameter before it fails.
int PeekThenFail(IProbe** out, IProbe** seen) {
    *seen = *out;
    return kZqErrNotFound;
}

int WriteNothing(IProbe** /*out*/) {
    return kZqErrNotFound;
}

TEST(SharedObjectTest, CreatorHandsOutOneReferenceAndLastReleaseDestroys) {
    int destroyed = 0;
    IProbe* raw = nullptr;
    ASSERT_EQ(ZqCreateObject<ProbeImpl>(&raw, &destroyed), 0);
    EXPECT_EQ(RefCount(raw), 1);
    EXPECT_EQ(raw->AddRef(), 2);
    EXPECT_EQ(raw->Release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(raw->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(SharedObjectTest, SmartPointerCountsCopiesAssignmentsAndDestruction) {
    int destroyed = 0;
    auto* a = new ProbeImpl(&destroyed, 1);
    auto* b = new ProbeImpl(&destroyed, 2);
    {
        ZqSharedPtrT<IProbe> pa(a);
        ZqSharedPtrT<IProbe> pb(b);
        EXPECT_EQ(RefCount(a), 1);
        ZqSharedPtrT<IProbe> copy(pa);
        EXPECT_EQ(RefCount(a), 2);
        copy = pb;  // releases a, takes b
        EXPECT_EQ(RefCount(a), 1);
        EXPECT_EQ(RefCount(b), 2);
        ZqSharedPtrT<IProbe>& same = copy;
        copy = same;  // self-assignment keeps the object
        EXPECT_EQ(RefCount(b), 2);
        pa.Swap(pb);  // no counting
        EXPECT_EQ(pa->Tag(), 2);
        EXPECT_EQ(RefCount(a), 1);
        EXPECT_FALSE(pa == pb);
        EXPECT_TRUE(copy == pa);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(SharedObjectTest, EmptyPointerMakesNoCalls) {
    ZqSharedPtrT<IProbe> empty;
    ZqSharedPtrT<IProbe> other(empty);
    ZqSharedPtrT<IProbe> assigned;
    assigned = empty;
    EXPECT_TRUE(empty.IsNull());
    EXPECT_TRUE(empty == other);
    int marker = 0;
    IProbe* out = reinterpret_cast<IProbe*>(&marker);  // overwritten, never released
    EXPECT_EQ(empty.CopyTo(&out), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(SharedObjectTest, CopyToAddsOneReference) {
    int destroyed = 0;
    ZqSharedPtrT<IProbe> held(new ProbeImpl(&destroyed));
    IProbe* out = nullptr;
    EXPECT_EQ(held.CopyTo(&out), 0);
    EXPECT_EQ(out, held.Get());
    EXPECT_EQ(RefCount(out), 2);
    out->Release();
}

TEST(SharedObjectTest, OutReferenceReleasesThePreviousObjectOnlyWhenWritten) {
    int destroyedA = 0;
    int destroyedB = 0;
    ZqSharedPtrT<IProbe> b(new ProbeImpl(&destroyedB, 2));
    ZqSharedPtrT<IProbe> ptr(new ProbeImpl(&destroyedA, 1));

    EXPECT_EQ(WriteNothing(&ptr), kZqErrNotFound);
    EXPECT_EQ(ptr->Tag(), 1);
    EXPECT_EQ(destroyedA, 0);

    // The same object written back carries its own reference: still balanced.
    IProbe* a = ptr.Get();
    HandOut(a, &ptr);
    EXPECT_EQ(ptr.Get(), a);
    EXPECT_EQ(RefCount(a), 1);

    HandOut(b.Get(), &ptr);
    EXPECT_EQ(ptr->Tag(), 2);
    EXPECT_EQ(destroyedA, 1);
    EXPECT_EQ(RefCount(b.Get()), 2);

    // A null written is no object: the pointer keeps the one it held.
    HandOut(nullptr, &ptr);
    EXPECT_EQ(ptr.Get(), b.Get());
    EXPECT_EQ(RefCount(b.Get()), 2);
}

TEST(SharedObjectTest, DuringTheCallTheOutParameterHoldsNoObject) {
    int destroyed = 0;
    ZqSharedPtrT<IProbe> ptr(new ProbeImpl(&destroyed, 1));
    IProbe* held = ptr.Get();
    IProbe* seen = held;
    bool nullWithinTheExpression = false;
    // The callee reads null, never an address it does not own; the failed call leaves the
    // pointer null for the rest of the expression and holding its object after it.
    EXPECT_EQ(PeekThenFail(&ptr, &seen) != 0 && (nullWithinTheExpression = ptr.IsNull()), true);
    EXPECT_EQ(seen, nullptr);
    EXPECT_TRUE(nullWithinTheExpression);
    EXPECT_EQ(ptr.Get(), held);
    EXPECT_EQ(RefCount(held), 1);
    EXPECT_EQ(destroyed, 0);
}

TEST(SharedObjectTest, FactoryPointerBehavesAsSharedPointer) {
    int destroyed = 0;
    {
        ZqFactorySharedPtrT<IProbe> factory;
        HandOut(ZqSharedPtrT<IProbe>(new ProbeImpl(&destroyed, 5)).Get(), &factory);
        ASSERT_FALSE(factory.IsNull());
        EXPECT_EQ(factory->Tag(), 5);
        EXPECT_EQ(RefCount(factory.Get()), 1);
        ZqFactorySharedPtrT<IProbe> copy(factory);
        EXPECT_EQ(RefCount(factory.Get()), 2);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(SharedObjectTest, ResultCodesHaveTheirMeaning) {
    EXPECT_EQ(kZqErrLoadLibrary, static_cast<int>(0x89000008u));
    EXPECT_STREQ(ZqResultText(kZqErrNoQueryEntry), "the library has no ZqQueryLib entry");
    EXPECT_EQ(ZqResultText(0), nullptr);
    EXPECT_EQ(ZqResultText(0x89000005), nullptr);
}

}  // namespace
}  // namespace qmx::test
