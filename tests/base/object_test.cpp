/*
 * Exercises the intrusive reference count of base::Object, first through acquire and release, then
 * through the Ref holder. Each test lets destructors bump a local integer, so an object destroyed
 * too early, too late or twice shows as a wrong number.
 */
#include "base/object.h"

#include <gtest/gtest.h>

namespace {

// The counter belongs to the test and must outlive the object, since the destructor writes through
// the pointer.
class Tracked : public base::Object {
  public:
    explicit Tracked(int* destroyed) : destroyed(destroyed) {}
    ~Tracked() override { ++*destroyed; }

  private:
    int* destroyed;
};

TEST(Object, LastReleaseDestroysAndNullIsIgnored) {
    int destroyed = 0;
    Tracked* object = new Tracked(&destroyed);
    // Creation takes no reference: the count goes 0, 1, 2, back to 1, and the release that reaches
    // 0 destroys.
    EXPECT_EQ(object->getReferenceCount(), 0);
    base::acquire(object);
    base::acquire(object);
    base::release(object);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->getReferenceCount(), 1);
    base::release(object);
    EXPECT_EQ(destroyed, 1);

    base::acquire(nullptr);
    base::release(nullptr);
}

TEST(Object, CopyStartsUnowned) {
    int destroyed = 0;
    Tracked original(&destroyed);
    // This reference is never released, because reaching 0 would destroy an object that lives on
    // the stack.
    base::acquire(&original);
    Tracked copy(original);
    EXPECT_EQ(copy.getReferenceCount(), 0);
    copy = original;
    EXPECT_EQ(copy.getReferenceCount(), 0);
    EXPECT_EQ(original.getReferenceCount(), 1);
}

TEST(Ref, HoldersShareAndSelfAssignmentKeepsTheObject) {
    int destroyed = 0;
    {
        base::Ref<Tracked> first(new Tracked(&destroyed));
        base::Ref<Tracked> second = first;
        EXPECT_EQ(first->getReferenceCount(), 2);

        Tracked* raw = first.get();
        first = raw;  // the only other holder is second, but first held it too
        first = first;
        EXPECT_EQ(raw->getReferenceCount(), 2);

        base::Ref<Tracked> moved = std::move(second);
        EXPECT_FALSE(second);
        EXPECT_EQ(raw->getReferenceCount(), 2);

        moved = nullptr;
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(Ref, AssigningTheSoleHolderToItselfDoesNotDestroy) {
    int destroyed = 0;
    base::Ref<Tracked> only(new Tracked(&destroyed));
    Tracked* raw = only.get();
    // Releasing the old pointer before acquiring the new one would drop the count from 1 to 0
    // here.
    only = raw;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(only->getReferenceCount(), 1);
    // The base-typed holder keeps the object alive alone, then destroys it through the virtual
    // destructor.
    base::Ref<base::Object> widened = only;
    only = base::Ref<Tracked>();
    EXPECT_EQ(destroyed, 0);
    widened = nullptr;
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
