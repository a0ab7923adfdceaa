// Subtraction of a zone from a federation, against its definition on grid
// points and against the full split, which makes the subtrahend's minimal
// graph whatever the members are. Members inside or outside the subtrahend
// are settled without the graph, and the result must not show it: the same
// members in the same order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbm/closure.h"
#include "dbm/federation.h"
#include "dbm/intersection.h"
#include "dbm/minimal_graph.h"
#include "dbm/unconstrained.h"
#include "tests/dbm/federation_oracle.h"

namespace {

using namespace federation_oracle;

// f minus b as the split defines it: b's minimal graph without the implied
// lower bounds, every member that meets b split by it, the pieces pruned
// against what came before; a member outside b goes to the front.
Federation split_everything(const Federation& f, const dbm_bound_t* b, uint32_t n) {
    Federation result = f;
    result.makePrivate();
    std::vector<FederationCell*> cells(result.size());
    const uint32_t members = result.takeCells(cells.data());
    std::vector<uint32_t> graph(dbm_bit_matrix_words(n) + 1);
    uint32_t c = dbm_minimal_graph(b, n, graph.data());
    c = dbm_drop_implied_lower_bounds(b, n, graph.data(), c);
    FederationCell* list = Federation::endCell;
    uint32_t count = 0;
    for (uint32_t k = 0; k < members; ++k) {
        FederationCell* cell = cells[k];
        if (c == 0) {
            Federation::releaseCell(cell);
        } else if (!dbm_intersects(cell->zone.bounds(), b, n)) {
            cell->next = list;
            list = cell;
            ++count;
        } else {
            uint32_t made = 0;
            FederationCell* pieces = Federation::cellMinusZone(
                cell, b, n, graph.data(), dbm_bit_matrix_words(n), c, &made);
            Federation::pruneIncluded(list, count, pieces, made);
            list = made < count ? Federation::appendCells(pieces, list)
                                : Federation::appendCells(list, pieces);
            count += made;
        }
    }
    cells.clear();
    for (FederationCell* cell = list; cell != Federation::endCell; cell = cell->next) {
        cells.push_back(cell);
    }
    result.setCells(cells.data(), static_cast<uint32_t>(cells.size()));
    return result;
}

// Empty when both have equal members in the same order.
std::string member_difference(const Federation& got, const Federation& expected) {
    if (got.size() != expected.size()) {
        return std::to_string(got.size()) + " members, not " + std::to_string(expected.size());
    }
    auto e = expected.begin();
    uint32_t k = 0;
    for (auto g = got.begin(); g != got.end(); ++g, ++e, ++k) {
        if (!g->equalsRaw(e->bounds())) return "member " + std::to_string(k) + " differs";
    }
    return "";
}

// a with some bounds dropped (upper bounds and differences to infinity,
// lower bounds to 0), closed again: a zone that includes a.
Matrix loosened(ZoneGenerator& gen, const Matrix& a, uint32_t n) {
    Matrix b = a;
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            if (i == j || gen.uniform(0, 2) != 0) continue;
            b[i * n + j] = i == 0 ? dbm_le_zero : dbm_infinity;
        }
    }
    dbm_close(b.data(), n);
    return b;
}

// A random zone that does not meet b, or nothing after a few tries.
bool outside(ZoneGenerator& gen, const Matrix& b, uint32_t n, bool bounded, Matrix& out) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        out = random_matrix(gen, n, bounded);
        if (!dbm_intersects(out.data(), b.data(), n)) return true;
    }
    return false;
}

void push(Federation& f, const Matrix& m, uint32_t n) {
    FederationCell* cell = Federation::allocateCell(nullptr);
    cell->zone = DBMHandle(m.data(), n);
    f.pushCell(cell);
}

enum class Shape {
    Random,        // random members and subtrahend: splits are likely
    InsideOrOut,   // each member inside the subtrahend or outside it
    OneMember,     // the subtrahend is one of the members, the others outside
    WholeSpace,    // the unconstrained zone
};

struct Case {
    Shape shape;
    const char* name;
    // Whether the subtraction may make a minimal graph.
    bool graphAllowed;
};

TEST(FederationSubtraction, MatchesTheDefinitionAndTheFullSplitMemberForMember) {
    const Case cases[] = {
        {Shape::Random, "random", true},
        {Shape::InsideOrOut, "inside or outside", false},
        {Shape::OneMember, "one of the members", false},
        {Shape::WholeSpace, "whole space", false},
    };
    ZoneGenerator gen(515);
    uint32_t graphsInRandomCases = 0;
    for (const Case& kind : cases) {
        for (uint32_t n = 2; n <= 8; ++n) {
            for (int c = 0; c < 80; ++c) {
                SCOPED_TRACE(std::string(kind.name) + " n=" + std::to_string(n) + " case " +
                             std::to_string(c));
                const bool bounded = c % 2 == 0;
                Federation f(n);
                Matrix b(n * n);
                switch (kind.shape) {
                    case Shape::Random:
                        f = random_federation(gen, n, 4, bounded);
                        b = random_matrix(gen, n, c % 3 == 0);
                        break;
                    case Shape::InsideOrOut:
                    case Shape::OneMember: {
                        // Members inside come from core; b may be looser.
                        const Matrix core = random_matrix(gen, n, bounded);
                        const bool one = kind.shape == Shape::OneMember;
                        b = !one && gen.uniform(0, 1) == 0 ? loosened(gen, core, n) : core;
                        const int members = gen.uniform(1, 4);
                        const int inside = one ? gen.uniform(0, members - 1) : -1;
                        for (int k = 0; k < members; ++k) {
                            Matrix m;
                            if (k == inside) {
                                m = b;
                            } else if (one || gen.uniform(0, 1) == 0) {
                                if (!outside(gen, b, n, bounded, m)) continue;
                            } else {
                                m = nearby_matrix(gen, core, n);
                            }
                            push(f, m, n);
                        }
                        break;
                    }
                    case Shape::WholeSpace:
                        f = random_federation(gen, n, 4, bounded);
                        dbm_init_unconstrained(b.data(), n);
                        break;
                }
                const Federation expected = split_everything(f, b.data(), n);
                if (n <= kMaxDim) {
                    EXPECT_EQ(first_difference(expected,
                                               [&](const Point& p) {
                                                   return covers(f, p) && !in_dbm(p, b.data(), n);
                                               }),
                              "");
                }

                const uint64_t graphsBefore = Federation::subtrahendGraphCount();
                Federation byMatrix = f;
                byMatrix.subtract(b.data());
                Federation byHandle = f;
                byHandle.subtract(DBMHandle(b.data(), n));
                Federation byFederation = f;
                byFederation.subtract(Federation(b.data(), n));
                const uint64_t graphs = Federation::subtrahendGraphCount() - graphsBefore;
                for (const Federation* got : {&byMatrix, &byHandle, &byFederation}) {
                    EXPECT_EQ(member_difference(*got, expected), "");
                    EXPECT_TRUE(well_formed(*got));
                }
                EXPECT_LE(graphs, kind.graphAllowed ? 3u : 0u);
                if (kind.shape == Shape::Random) graphsInRandomCases += graphs > 0 ? 1 : 0;

                // The difference of two zones: the one member of f's first
                // cell's list (a copy shares its zones) minus b.
                if (f.isEmpty()) continue;
                const DBMHandle a = f.firstCell()->zone;
                const uint64_t before = Federation::subtrahendGraphCount();
                const Federation pieces = Federation::difference(a, b.data(), n);
                if (!kind.graphAllowed) {
                    EXPECT_EQ(Federation::subtrahendGraphCount(), before);
                }
                EXPECT_EQ(member_difference(pieces, split_everything(Federation(a), b.data(), n)),
                          "");
            }
        }
    }
    // The random cases do split members.
    EXPECT_GT(graphsInRandomCases, 100u);
}

TEST(FederationSubtraction, SettledMembersKeepTheirPlaceAmongSplitOnes) {
    // Members: inside b, outside b, cut by b, outside b again. The outside
    // ones go to the front in turn, the inside one goes, the cut one
    // becomes its pieces; one graph is made, for the cut member only.
    const uint32_t n = 3;
    const auto box = [n](int32_t xlo, int32_t xhi, int32_t ylo, int32_t yhi) {
        Matrix m(n * n);
        dbm_init_unconstrained(m.data(), n);
        dbm_constrain(m.data(), n, 1, 0, dbm_le(xhi));
        dbm_constrain(m.data(), n, 0, 1, dbm_le(-xlo));
        dbm_constrain(m.data(), n, 2, 0, dbm_le(yhi));
        dbm_constrain(m.data(), n, 0, 2, dbm_le(-ylo));
        return m;
    };
    const Matrix b = box(0, 4, 0, 4);
    Federation f(n);
    for (const Matrix& m : {box(5, 6, 0, 1), box(2, 6, 1, 2), box(7, 8, 7, 8), box(1, 2, 1, 2)}) {
        push(f, m, n);
    }
    const uint64_t before = Federation::subtrahendGraphCount();
    Federation got = f;
    got.subtract(b.data());
    EXPECT_EQ(Federation::subtrahendGraphCount() - before, 1u);
    EXPECT_EQ(member_difference(got, split_everything(f, b.data(), n)), "");
    ASSERT_EQ(got.size(), 3u);
}

}  // namespace
