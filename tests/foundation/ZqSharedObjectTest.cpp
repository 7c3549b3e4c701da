/*
 * Checks intrusive reference counting: the count lives in the object, and the smart pointer raises
 * and lowers it. A small counted class reports its destruction through an outside counter, which
 * shows when the last release happens. The cases cover copies, moves, self-assignment and
 * conversion to a base pointer.
 */
#include "client/foundation/ZqSharedObject.h"

#include <gtest/gtest.h>

namespace ZqL {
namespace {

class Counted : public ZqSharedObjectImplT<ZqSharedObject> {
public:
    // The counter belongs to the test and must outlive the object, as it is written in the
    // destructor and read after the object is gone.
    explicit Counted(int* destroyed) : m_destroyed(destroyed) {}
    ~Counted() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

TEST(ZqSharedObject, CountStartsAtZeroAndLastReleaseDestroys) {
    int destroyed = 0;
    auto* obj = new Counted(&destroyed);
    EXPECT_EQ(obj->RefCount(), 0);
    {
        ZqSharedPtrT<Counted> first(obj);
        EXPECT_EQ(obj->RefCount(), 1);
        ZqSharedPtrT<Counted> second(first);
        EXPECT_EQ(obj->RefCount(), 2);
        // Manual calls have to balance. The count goes from 2 to 3 and back to 2, and the two
        // pointers then bring it to 0 at the end of the scope.
        EXPECT_EQ(obj->AddRef(), 3);
        EXPECT_EQ(obj->Release(), 2);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(ZqSharedObject, SelfAssignmentKeepsTheObject) {
    int destroyed = 0;
    ZqSharedPtrT<Counted> p(new Counted(&destroyed));
    // The count is 1 here, so an assignment that released the old pointer before adding the new
    // reference would destroy the very object being assigned.
    p = p.Get();
    auto& alias = p;
    p = alias;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(p->RefCount(), 1);
}

TEST(ZqSharedObject, AssignmentReleasesTheOldPointeeAndResetEmpties) {
    int destroyedA = 0, destroyedB = 0;
    ZqSharedPtrT<Counted> p(new Counted(&destroyedA));
    p = new Counted(&destroyedB);
    EXPECT_EQ(destroyedA, 1);
    ZqSharedPtrT<Counted> moved(std::move(p));
    EXPECT_FALSE(p);
    // A move hands the reference over: the source is left empty and the count stays 1.
    EXPECT_EQ(moved->RefCount(), 1);
    moved.reset();
    EXPECT_FALSE(moved);
    EXPECT_EQ(destroyedB, 1);
}

TEST(ZqSharedObject, UpcastSharesTheCount) {
    int destroyed = 0;
    ZqSharedPtrT<Counted> derived(new Counted(&destroyed));
    ZqSharedPtrT<ZqSharedObject> base(derived);
    EXPECT_EQ(derived->RefCount(), 2);
    derived.reset();
    EXPECT_EQ(destroyed, 0);
    // The last release comes through the base type and still runs the destructor of Counted, which
    // works because that destructor is virtual.
    base.reset();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace ZqL
