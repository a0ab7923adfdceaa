// Shared DBM nodes: copy-on-write through handles, interning, the empty-zone
// word, the node pools and valuations.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbm/closure.h"
#include "dbm/constrain.h"
#include "dbm/convex_union.h"
#include "dbm/dbm_handle.h"
#include "dbm/dbm_pool.h"
#include "dbm/delay.h"
#include "dbm/dimension.h"
#include "dbm/extrapolation.h"
#include "dbm/free_clock.h"
#include "dbm/intersection.h"
#include "dbm/max_constants.h"
#include "dbm/point.h"
#include "dbm/properties.h"
#include "dbm/relaxation.h"
#include "dbm/unconstrained.h"
#include "dbm/update.h"
#include "tests/dbm/federation_oracle.h"

namespace {

using namespace federation_oracle;

// Copies the n * n entries out by value, so a comparison stays meaningful after the handle changes
// or drops its node. Callers must have ruled out the empty zone first, as the checks below do by
// returning early.
Matrix bounds_of(const DBMHandle& h) {
    const uint32_t n = h.dimension();
    return Matrix(h.bounds(), h.bounds() + n * n);
}

// Random arguments for one operation on a zone of dimension n >= 2.
struct Args {
    // x is a real clock, from 1 to n - 1, while y may also be 0, the reference clock, and may
    // equal x. Operations that cannot take such a pair adjust y themselves.
    uint32_t x, y;
    int32_t value;
    dbm_bound_t bound;
    std::vector<dbm_constraint_t> constraints;
    std::vector<uint32_t> index;  // a permutation of the clocks
    std::vector<int32_t> lower, upper;
    Matrix other;
};

// Draws one set of arguments that fits every entry of the operation table. An operation reads only
// the fields it needs, and the same object goes to the handle and to the matrix, so both sides see
// identical input.
Args random_args(ZoneGenerator& gen, uint32_t n, const Matrix& zone) {
    Args a;
    // Needs n >= 2: with n = 2 the range is 1 to 1, and with n = 1 it would be empty.
    a.x = static_cast<uint32_t>(gen.uniform(1, int(n) - 1));
    a.y = static_cast<uint32_t>(gen.uniform(0, int(n) - 1));
    a.value = gen.uniform(-2, 3);
    a.bound = dbm_bound(gen.uniform(-3, 4), gen.uniform(0, 1) == 0);
    for (const Constraint& k : gen.random_zone(n, false)) {
        a.constraints.push_back({k.i, k.j, k.bound()});
    }
    for (uint32_t k = 0; k < n; ++k) a.index.push_back(k);
    // The shuffle starts at the second element, so index[0] stays 0 and the reference clock maps
    // to itself; only real clocks trade places.
    std::shuffle(a.index.begin() + 1, a.index.end(), gen.rng());
    auto constant = [&gen]() {
        // A draw of -2 stands for "no constant" and is replaced by the library's marker; draws
        // from -1 to 5 are passed on as they are.
        const int c = gen.uniform(-2, 5);
        return c == -2 ? dbm_no_max_constant : c;
    };
    for (uint32_t k = 0; k < n; ++k) {
        // The reference clock gets the constant 0 in both arrays; only positions from 1 on are
        // random.
        a.lower.push_back(k == 0 ? 0 : constant());
        a.upper.push_back(k == 0 ? 0 : constant());
    }
    // Half of the draws derive the second matrix from the zone itself, and the others are made
    // without regard to it, so union and intersection meet both related and unrelated operands.
    a.other = gen.uniform(0, 1) == 0 ? nearby_matrix(gen, zone, n) : random_matrix(gen, n);
    return a;
}

// One operation, on a handle and on a plain matrix; both return false when the
// zone became empty.
struct Operation {
    const char* name;
    std::function<bool(DBMHandle&, const Args&)> on_handle;
    // After a false return only emptiness counts: the checks do not compare what the plain
    // function left in the matrix.
    std::function<bool(Matrix&, uint32_t, const Args&)> on_matrix;
};

// Builds the table that drives the copy-on-write test. Both lambdas of an entry must adjust their
// arguments in the same way, or the comparison would report a difference that comes from the test.
// A new operation is covered by adding one entry here.
std::vector<Operation> operations() {
    using H = DBMHandle&;
    using M = Matrix&;
    using A = const Args&;
    return {
        {"future",
         [](H h, A) {
             h.future();
             return true;
         },
         [](M m, uint32_t n, A) {
             dbm_future(m.data(), n);
             return true;
         }},
        {"past",
         [](H h, A) {
             h.past();
             return true;
         },
         [](M m, uint32_t n, A) {
             dbm_past(m.data(), n, 1);
             return true;
         }},
        {"freeClock",
         [](H h, A a) {
             h.freeClock(a.x);
             return true;
         },
         [](M m, uint32_t n, A a) {
             dbm_free_clock(m.data(), n, a.x);
             return true;
         }},
        {"freeUpper",
         [](H h, A a) {
             h.freeUpper(a.x);
             return true;
         },
         [](M m, uint32_t n, A a) {
             dbm_free_upper(m.data(), n, a.x);
             return true;
         }},
        {"freeLower",
         [](H h, A a) {
             h.freeLower(a.x);
             return true;
         },
         [](M m, uint32_t n, A a) {
             dbm_free_lower(m.data(), n, a.x);
             return true;
         }},
        {"freeAllUpper",
         [](H h, A) {
             h.freeAllUpper();
             return true;
         },
         [](M m, uint32_t n, A) {
             dbm_free_all_upper(m.data(), n);
             return true;
         }},
        {"freeAllLower",
         [](H h, A) {
             h.freeAllLower();
             return true;
         },
         [](M m, uint32_t n, A) {
             dbm_free_all_lower(m.data(), n);
             return true;
         }},
        {"assignClock",
         [](H h, A a) {
             // The value is drawn from -2 to 3 and a clock cannot be set below zero, so -2 becomes
             // 0 and 3 stays 3. The matrix side clamps identically.
             h.assignClock(a.x, a.value < 0 ? 0 : a.value);
             return true;
         },
         [](M m, uint32_t n, A a) {
             dbm_assign_clock(m.data(), n, a.x, a.value < 0 ? 0 : a.value);
             return true;
         }},
        {"copyClock",
         [](H h, A a) {
             // a.y may equal a.x, which copies a clock onto itself, or be 0, which copies the
             // reference clock.
             h.copyClock(a.x, a.y);
             return true;
         },
         [](M m, uint32_t n, A a) {
             dbm_copy_clock(m.data(), n, a.x, a.y);
             return true;
         }},
        {"update",
         [](H h, A a) {
             // Unlike assignClock, the offset goes in unclamped, so negative shifts are exercised
             // too.
             h.update(a.x, a.y, a.value);
             return true;
         },
         [](M m, uint32_t n, A a) {
             dbm_assign_clock_sum(m.data(), n, a.x, a.y, a.value);
             return true;
         }},
        {"relaxAll",
         [](H h, A) {
             h.relaxAll();
             return true;
         },
         [](M m, uint32_t n, A) {
             dbm_relax_all(m.data(), n);
             return true;
         }},
        {"relaxRow",
         [](H h, A a) {
             // Takes y rather than x so that row 0, the row of the reference clock, is drawn as
             // well.
             h.relaxRow(a.y);
             return true;
         },
         [](M m, uint32_t n, A a) {
             dbm_relax_row(m.data(), n, a.y);
             return true;
         }},
        {"relaxColumn",
         [](H h, A a) {
             h.relaxColumn(a.y);
             return true;
         },
         [](M m, uint32_t n, A a) {
             dbm_relax_column(m.data(), n, a.y);
             return true;
         }},
        {"extrapolateMax",
         [](H h, A a) {
             h.extrapolateMax(a.upper.data());
             return true;
         },
         [](M m, uint32_t n, A a) {
             dbm_extrapolate_max(m.data(), n, a.upper.data());
             return true;
         }},
        {"extrapolateLU",
         [](H h, A a) {
             h.extrapolateLU(a.lower.data(), a.upper.data());
             return true;
         },
         [](M m, uint32_t n, A a) {
             dbm_extrapolate_lu(m.data(), n, a.lower.data(), a.upper.data());
             return true;
         }},
        {"extrapolateDiagonalMax",
         [](H h, A a) {
             h.extrapolateDiagonalMax(a.upper.data());
             return true;
         },
         [](M m, uint32_t n, A a) {
             dbm_extrapolate_diagonal_max(m.data(), n, a.upper.data());
             return true;
         }},
        {"extrapolateDiagonalLU",
         [](H h, A a) {
             h.extrapolateDiagonalLU(a.lower.data(), a.upper.data());
             return true;
         },
         [](M m, uint32_t n, A a) {
             dbm_extrapolate_diagonal_lu(m.data(), n, a.lower.data(), a.upper.data());
             return true;
         }},
        {"unionRaw",
         [](H h, A a) {
             // The raw operand carries no size of its own, so the dimension is passed along;
             // a.other was generated for the same n.
             h.unionRaw(a.other.data(), h.dimension());
             return true;
         },
         [](M m, uint32_t n, A a) {
             dbm_convex_union(m.data(), a.other.data(), n);
             return true;
         }},
        {"constrain", [](H h, A a) { return h.constrain(a.x, a.y == a.x ? 0 : a.y, a.bound); },
         [](M m, uint32_t n, A a) {
             // A constraint needs two different clocks. When y equals x it is replaced by 0, which
             // cannot equal x because x is at least 1: x = 2, y = 2 becomes the pair (2, 0).
             return dbm_constrain(m.data(), n, a.x, a.y == a.x ? 0 : a.y, a.bound);
         }},
        {"constrainMany",
         [](H h, A a) {
             return h.constrainMany(a.constraints.data(), uint32_t(a.constraints.size()));
         },
         [](M m, uint32_t n, A a) {
             return dbm_constrain_many(m.data(), n, a.constraints.data(),
                                       uint32_t(a.constraints.size()));
         }},
        {"constrainIndexed",
         [](H h, A a) {
             // Passes the same constraints as constrainMany, but with the clock permutation that
             // goes with them, so a mix-up between the two numberings shows up as a different
             // matrix.
             return h.constrainIndexed(a.index.data(), a.constraints.data(),
                                       uint32_t(a.constraints.size()));
         },
         [](M m, uint32_t n, A a) {
             return dbm_constrain_indexed(m.data(), n, a.index.data(), a.constraints.data(),
                                          uint32_t(a.constraints.size()));
         }},
        {"constrainClockEqual", [](H h, A a) { return h.constrainClockEqual(a.x, a.value); },
         [](M m, uint32_t n, A a) { return dbm_constrain_clock_equal(m.data(), n, a.x, a.value); }},
        {"intersectRaw",
         [](H h, A a) {
             h.intersectRaw(a.other.data());
             // Emptiness is read back from the handle here, while the plain function reports it
             // through its return value.
             return !h.isEmpty();
         },
         [](M m, uint32_t n, A a) { return dbm_intersect(m.data(), a.other.data(), n); }},
        {"setUnconstrained",
         [](H h, A) {
             h.setUnconstrained();
             return true;
         },
         [](M m, uint32_t n, A) {
             dbm_init_unconstrained(m.data(), n);
             return true;
         }},
        {"assignRaw",
         [](H h, A a) {
             h.assignRaw(a.other.data(), h.dimension());
             return true;
         },
         [](M m, uint32_t, A a) {
             // Assignment replaces the whole matrix, so the expected result does not depend on the
             // old zone. The dimension stays n because a.other has the same size.
             m = a.other;
             return true;
         }},
    };
}

// Applies op through a handle that shares its node with a bystander (and,
// with interned set, with the intern table) and checks: the result is the
// plain operation's, the bystander never sees the change, and a shared node
// that the operation leaves alone is not copied.
void check_shared(const Operation& op, const Matrix& zone, uint32_t n, const Args& args,
                  bool interned) {
    // The table runs inside nested loops, so the trace is what tells which operation and which
    // mode a failure belongs to.
    SCOPED_TRACE(std::string(op.name) + (interned ? " interned" : ""));
    Matrix expected = zone;
    // The plain operation runs first on a private copy and serves as the reference; zone itself
    // stays unchanged for the later comparisons.
    const bool expected_non_empty = op.on_matrix(expected, n, args);

    DBMHandle bystander(zone.data(), n);
    // Interning has to come before the handle is copied. It may move bystander to an equal node
    // already in the table, and a copy taken earlier would keep the old node, leaving the two
    // handles unshared.
    if (interned) DBMPool::intern(bystander);
    DBMHandle h = bystander;
    const uintptr_t before = h.word();
    const bool non_empty = op.on_handle(h, args);

    // Checked before the early return below, so the bystander's bounds are verified for operations
    // that empty the zone as well.
    EXPECT_EQ(bounds_of(bystander), zone);
    EXPECT_EQ(non_empty, expected_non_empty);
    if (!expected_non_empty) {
        EXPECT_EQ(h.word(), DBMHandle::emptyWord(n));
        return;
    }
    EXPECT_EQ(bounds_of(h), expected);
    // Equal words mean the same node. If the plain operation changed no entry, a different word
    // shows that the handle copied the node needlessly.
    if (expected == zone) {
        EXPECT_EQ(h.word(), before) << "copied without a change";
    }
}

// The same through the sole holder of a node, which changes in place and
// leaves the intern table when interned.
void check_private(const Operation& op, const Matrix& zone, uint32_t n, const Args& args) {
    SCOPED_TRACE(std::string(op.name) + " private");
    Matrix expected = zone;
    const bool expected_non_empty = op.on_matrix(expected, n, args);
    DBMHandle h(zone.data(), n);
    // Interning may replace the new node by an equal one that other handles hold. The operation
    // would then copy instead of changing in place, which is why the reference count is tested
    // next. The table's own link is not counted, so a sole holder sees 1.
    DBMPool::intern(h);
    if (h.node()->refCount != 1) return;  // an equal zone was interned elsewhere
    // Taken after interning, so the number includes h's node; losing that node from the table must
    // lower it by exactly one.
    const uint32_t interned = DBMPool::internedCount();
    const bool non_empty = op.on_handle(h, args);
    EXPECT_EQ(non_empty, expected_non_empty);
    if (!expected_non_empty) {
        EXPECT_EQ(h.word(), DBMHandle::emptyWord(n));
        EXPECT_EQ(DBMPool::internedCount(), interned - 1);
        return;
    }
    EXPECT_EQ(bounds_of(h), expected);
    // The table finds nodes by their bounds, so a node whose bounds change in place must be
    // unlinked. With unchanged bounds nothing is asserted about the table.
    if (expected != zone) {
        EXPECT_FALSE(h.node()->isInterned());
        EXPECT_EQ(DBMPool::internedCount(), interned - 1);
    }
}

TEST(DBMHandle, EveryOperationIsCopyOnWriteAndMatchesThePlainOperation) {
    ZoneGenerator gen(2024);
    const std::vector<Operation> ops = operations();
    for (uint32_t n = 2; n <= kMaxDim; ++n) {
        for (int c = 0; c < 60; ++c) {
            const Matrix zone = random_matrix(gen, n, gen.uniform(0, 1) == 0);
            for (const Operation& op : ops) {
                const Args args = random_args(gen, n, zone);
                // The two moduli mix the modes: c = 0 is interned in both shared checks, c = 1 in
                // neither, c = 2 only in this one and c = 3 only in the repeated one.
                check_shared(op, zone, n, args, c % 2 == 0);
                check_private(op, zone, n, args);
                // Applied again, most operations change nothing: the shared
                // node must then stay shared.
                Matrix once = zone;
                // Skipped when the operation emptied the zone, since the matrix then holds no zone
                // from which a handle could be built.
                if (op.on_matrix(once, n, args)) check_shared(op, once, n, args, c % 3 == 0);
            }
        }
    }
}

TEST(DBMHandle, InterningSharesEqualZonesAndReleasingUnlinks) {
    ZoneGenerator gen(7);
    const Matrix zone = random_matrix(gen, 3);
    DBMPool::initialise(true);
    // Counts are compared with this baseline because the table may already hold other nodes, such
    // as the zero zone.
    const uint32_t before = DBMPool::internedCount();
    {
        DBMHandle a(zone.data(), 3);
        DBMHandle b(zone.data(), 3);
        // Building a handle from raw bounds does not look for an equal zone; both handles own
        // separate nodes until they are interned.
        ASSERT_NE(a.word(), b.word());
        DBMPool::intern(a);
        DBMPool::intern(b);
        // The second intern call finds a's node and moves b onto it. That gives two references but
        // only one more table entry.
        EXPECT_EQ(a.word(), b.word());
        EXPECT_EQ(a.node()->refCount, 2u);
        EXPECT_EQ(DBMPool::internedCount(), before + 1);
        DBMPool::intern(a);  // already interned: nothing
        EXPECT_EQ(a.node()->refCount, 2u);
        // Drops one of the two references. The node stays in the table while a holds it, and is
        // unlinked when a goes out of scope at the closing brace.
        b = DBMHandle();
        EXPECT_TRUE(a.node()->isInterned());
        EXPECT_EQ(DBMPool::internedCount(), before + 1);
    }
    EXPECT_EQ(DBMPool::internedCount(), before);
    // A zone interned again after its node went finds no stale entry.
    DBMHandle c(zone.data(), 3);
    DBMPool::intern(c);
    EXPECT_EQ(c.node()->refCount, 1u);
}

// The intern table starts small and grows by hashing its few nodes again up
// to 2^15 buckets, by the hash bits the nodes keep from there on; every node
// is found again at every size.
TEST(DBMHandle, InternTableGrowsFromSmallAndKeepsFindingItsNodes) {
    // Earlier tests may have enlarged the table. This pair of calls, in this order, brings it back
    // to a small size, without which the growth below would not be exercised.
    DBMPool::initialise(false);
    DBMPool::initialise(true);
    EXPECT_LT(DBMPool::bucketCount(), 0x8000u);
    // The handles must outlive the loop: releasing one would unlink its node, and the table would
    // have no reason to grow.
    std::vector<DBMHandle> kept;
    std::vector<uintptr_t> words;
    auto zone = [](int32_t k, dbm_bound_t* m) {
        dbm_init_unconstrained(m, 2);
        // Entry (i, j) lies at i * n + j, so with n = 2 index 2 is entry (1, 0), the upper bound
        // of x. Each k gives a different zone.
        m[2] = dbm_le(k);  // x <= k
    };
    for (int32_t k = 0; k < 0x8000 + 100; ++k) {
        dbm_bound_t m[4];
        zone(k, m);
        kept.emplace_back(m, 2);
        DBMPool::intern(kept.back());
        words.push_back(kept.back().word());
        // The zero zone is interned too.
        EXPECT_GE(DBMPool::bucketCount(), static_cast<uint32_t>(k) + 2);
    }
    // The loop interns 32768 + 100 zones, and with the zero zone that makes 32869 nodes. This is
    // more than 2^15 buckets may hold at one node each, so the table has doubled to 2^16.
    EXPECT_EQ(DBMPool::bucketCount(), 0x10000u);
    for (int32_t k = 0; k < int32_t(kept.size()); k += 97) {
        dbm_bound_t m[4];
        zone(k, m);
        // A fresh handle starts with its own node, so the word can match the recorded one only if
        // interning found the kept node. The step of 97 samples the whole range cheaply.
        DBMHandle again(m, 2);
        DBMPool::intern(again);
        EXPECT_EQ(again.word(), words[k]) << "zone " << k;
    }
}

TEST(DBMHandle, EmptyZoneIsTheOddWordOfItsDimension) {
    const DBMHandle e5 = DBMHandle::empty(5);
    // The dimension sits above a low bit that is set: 5 gives 11 and 1 gives 3. Node addresses are
    // even, so the low bit alone separates an empty zone from a node, and no node is needed to
    // store the dimension.
    EXPECT_EQ(e5.word(), (5u << 1) | 1);
    EXPECT_EQ(DBMHandle::empty(1).word(), 3u);
    EXPECT_TRUE(e5.isEmpty());
    EXPECT_EQ(e5.dimension(), 5u);

    dbm_bound_t unconstrained[25];
    dbm_init_unconstrained(unconstrained, 5);
    const DBMHandle full(unconstrained, 5);
    EXPECT_TRUE(e5.equals(DBMHandle::empty(5)));
    // Empty zones of different dimensions are different values, although both contain no points.
    EXPECT_FALSE(e5.equals(DBMHandle::empty(4)));
    EXPECT_EQ(e5.relation(full), dbm_relation_subset);
    EXPECT_EQ(full.relation(e5), dbm_relation_superset);
    EXPECT_EQ(e5.relation(DBMHandle::empty(4)), dbm_relation_different);
    EXPECT_EQ(e5.relationToRaw(unconstrained, 5), dbm_relation_subset);
    // The dimension passed in decides the outcome: a mismatch gives "different" before the bounds
    // could matter.
    EXPECT_EQ(e5.relationToRaw(unconstrained, 4), dbm_relation_different);
    EXPECT_TRUE(e5.isSubsetOf(full));
    EXPECT_FALSE(full.isSubsetOf(e5));
    EXPECT_FALSE(e5.intersects(full));

    dbm_bound_t out[25];
    // 77 is a filler that reveals writes. Copying an empty zone marks only the first entry and
    // leaves the other 24 alone, so readers of the buffer must look at that mark first.
    for (dbm_bound_t& b : out) b = 77;
    e5.copyTo(out, 5);
    EXPECT_EQ(out[0], dbm_empty_mark);
    for (int k = 1; k < 25; ++k) EXPECT_EQ(out[k], 77);

    DBMHandle one = DBMHandle::empty(1);
    one.setUnconstrained();
    // Dimension 1 has only the reference clock and hence a single non-empty zone, which is
    // represented by the shared zero node.
    EXPECT_EQ(one.node(), DBMPool::zeroNode());
    DBMHandle three = DBMHandle::empty(3);
    three.setZero();
    // The dimension is recovered from the empty word, so an empty handle can be refilled without
    // being told its size.
    EXPECT_EQ(three.dimension(), 3u);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(three.bounds()[k], dbm_le_zero);
}

TEST(DBMHandle, ContradictionOnASharedNodeDropsOnlyThisReference) {
    dbm_bound_t m[9];
    dbm_init_unconstrained(m, 3);
    ASSERT_TRUE(dbm_constrain(m, 3, 1, 0, dbm_le(2)));  // x <= 2
    const DBMHandle other(m, 3);
    DBMHandle h = other;
    EXPECT_TRUE(h.constrain(1, 0, dbm_le(5)));  // not tighter
    EXPECT_EQ(h.word(), other.word());
    // Entry (0, 1) bounds 0 - x, so "< -2" reads x > 2. Together with x <= 2 the cycle sums to a
    // strict 0, which is a contradiction.
    EXPECT_FALSE(h.constrain(0, 1, dbm_lt(-2)));  // x > 2
    EXPECT_EQ(h.word(), DBMHandle::emptyWord(3));
    // The handle that became empty gave up its reference, so the count falls from 2 to 1 and other
    // keeps its bounds.
    EXPECT_EQ(other.node()->refCount, 1u);
    EXPECT_TRUE(other.equalsRaw(m));
}

TEST(DBMHandle, SlotArrayGrowsToTheDimensionPlusEight) {
    DBMPool::initialise(false);
    DBMPool::initialise(true);
    // An assertion that stops the test, because the growth checked below only happens if dimension
    // 20 lies beyond the initial slots.
    ASSERT_EQ(DBMPool::slotCount(), 16u);
    DBMNode* node = DBMPool::newNode(20);
    DBMPool::putNode(node);
    // Returning a node of dimension 20 needs a slot that 16 entries do not have, so the array
    // grows to 20 + 8 = 28.
    EXPECT_EQ(DBMPool::slotCount(), 28u);
    EXPECT_EQ(DBMPool::pooledCount(20), 1u);
    // The pooled node is handed out again, at the same address. It is put back afterwards so that
    // the test does not keep it.
    EXPECT_EQ(DBMPool::allocateNode(20), node);
    DBMPool::putNode(node);
}

TEST(DBMHandle, PickRealPointChoosesInsideTheBounds) {
    struct Case {
        // Lower bounds are stored negated, as bounds on 0 - x: dbm_lt(-2) means x > 2.
        dbm_bound_t lower, upper;  // entries (0, 1) and (1, 0)
        double expected;
    };
    const Case cases[] = {
        {dbm_lt(-2), dbm_lt(3), 2.5},  // 2 < x < 3
        {dbm_le(-2), dbm_le(3), 2.0},  // 2 <= x <= 3
        {dbm_lt(-2), dbm_le(3), 3.0},  // 2 < x <= 3
    };
    for (const Case& c : cases) {
        const dbm_bound_t m[4] = {dbm_le_zero, c.lower, c.upper, dbm_le_zero};
        const DBMHandle h(m, 2);
        // The 9s must be overwritten: a null flag array leaves every clock to be chosen, and clock
        // 0 comes out as 0.
        double v[2] = {9, 9};
        EXPECT_TRUE(h.pickRealPoint(v, nullptr));
        EXPECT_EQ(v[0], 0.0);
        // An inclusive lower bound is taken as it is, otherwise an inclusive upper bound, and with
        // both strict the midpoint: (2 + 3) / 2 = 2.5. These values are exact in a double, so
        // plain equality works.
        EXPECT_EQ(v[1], c.expected);
    }
    double v[3];
    try {
        DBMHandle::empty(3).getValuation(v, nullptr);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Clock valuation");
    }
}

// The upper bound of x2 is 3 twice: x2 <= 3 from the zone, x2 - x1 < 3 with
// x1 fixed at 0. The strict one wins the tie, so x2 is taken below 3 and the
// valuation stays in the zone (keeping the first bound would give x2 = 3).
TEST(DBMHandle, PickRealPointLetsTheStrictBoundWinATie) {
    dbm_bound_t m[9];
    dbm_init_unconstrained(m, 3);
    dbm_constrain(m, 3, 1, 0, dbm_le(5));
    dbm_constrain(m, 3, 0, 2, dbm_lt(-2));
    dbm_constrain(m, 3, 2, 0, dbm_le(3));
    dbm_constrain(m, 3, 2, 1, dbm_lt(3));
    ASSERT_TRUE(dbm_close(m, 3));
    const DBMHandle h(m, 3);
    // Only x2 is flagged free. Its -1 is a placeholder to be replaced, while the zeros of the
    // first two clocks are fixed input.
    double v[3] = {0, 0, -1};
    uint8_t free[3] = {0, 0, 1};
    EXPECT_TRUE(h.pickRealPoint(v, free));
    // With the strict upper bound 3 and the strict lower bound 2, the choice falls on the
    // midpoint.
    EXPECT_EQ(v[2], 2.5);
}

TEST(DBMHandle, PickRealPointFindsAValuationInEveryZone) {
    // Without flags each clock is still bounded by the clocks chosen before
    // it, so the valuation lies in the zone; with flags the caller's fixed
    // clocks are kept.
    ZoneGenerator gen(31);
    for (uint32_t n = 2; n <= kMaxDim; ++n) {
        for (int c = 0; c < 300; ++c) {
            const Matrix zone = random_matrix(gen, n, gen.uniform(0, 1) == 0);
            const DBMHandle h(zone.data(), n);
            double v[kMaxDim];
            EXPECT_TRUE(h.pickRealPoint(v, nullptr));
            uint8_t free[kMaxDim];
            for (uint32_t k = 0; k < n; ++k) free[k] = gen.uniform(0, 1) != 0;
            // getValuation clears the flags of the clocks it fills in, so the original flags are
            // saved for telling chosen clocks from fixed ones.
            const std::vector<uint8_t> was_free(free, free + n);
            double fixed[kMaxDim];
            // The fixed values come from a point already found in the zone, so a completion is
            // certain to exist and getValuation must not throw.
            for (uint32_t k = 0; k < n; ++k) fixed[k] = free[k] ? -1.0 : v[k];
            EXPECT_NO_THROW(h.getValuation(fixed, free));
            for (uint32_t k = 1; k < n; ++k) {
                EXPECT_EQ(free[k], 0);
                if (!was_free[k]) {
                    EXPECT_EQ(fixed[k], v[k]);
                }
            }
            EXPECT_TRUE(dbm_contains_real_point(fixed, zone.data(), n));
        }
    }
}

TEST(DBMHandle, ResizingByBits) {
    ZoneGenerator gen(5);
    const Matrix zone = random_matrix(gen, 4);
    DBMHandle h(zone.data(), 4);
    const uint32_t bits = 0b1011;  // clocks 0, 1, 3 of the old positions
    uint32_t table[32];
    // 99 marks table entries that resizing leaves unwritten, as checked for the absent clock 2.
    for (uint32_t& t : table) t = 99;
    const uintptr_t before = h.word();
    // With equal old and new sets the node is kept, yet the table is still filled. An entry is the
    // number of set bits below its clock: clock 3 has clocks 0 and 1 below it and maps to 2.
    h.resizeByBits(&bits, &bits, 1, table);
    EXPECT_EQ(h.word(), before);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[1], 1u);
    EXPECT_EQ(table[3], 2u);
    EXPECT_EQ(table[2], 99u);

    const uint32_t old_bits = 0b1111;
    const uint32_t new_bits = 0b10101;  // drops clocks 1 and 3, adds 4
    h.resizeByBits(&old_bits, &new_bits, 1, table);
    // The new set holds clocks 0, 2 and 4, so the result has dimension 3 and 9 entries.
    Matrix expected(9);
    uint32_t expected_table[32];
    dbm_change_dimension(zone.data(), expected.data(), 4, &old_bits, &new_bits, 1, expected_table);
    EXPECT_EQ(bounds_of(h), expected);
    EXPECT_EQ(table[4], 2u);

    const uint32_t only_zero = 1;
    h.resizeByBits(&new_bits, &only_zero, 1, table);
    // Keeping only the reference clock reduces the zone to dimension 1, so the handle ends on the
    // shared zero node.
    EXPECT_EQ(h.node(), DBMPool::zeroNode());
    EXPECT_EQ(table[0], 0u);
}

}  // namespace
