// Subtracting zones and federations: each member is split by the subtrahend
// into disjoint pieces, one per constraint of the subtrahend's minimal graph
// that cuts the member.
//
// The minimal graph costs far more than a pass over the matrix, so it is
// made only for a member that needs splitting. Two O(n^2) tests settle the
// other members first: one that does not meet the subtrahend stays as it is,
// one inside it goes. Both answers are those the split would give (a member
// inside the subtrahend leaves no cutting constraint), so the result is the
// same member for member; only the work differs.

#include <cstring>
#include <optional>

#include "dbm/closure.h"
#include "dbm/copy_bounds.h"
#include "dbm/federation.h"
#include "dbm/intersection.h"
#include "dbm/minimal_graph.h"
#include "dbm/relation.h"
#include "dbm/scratch.h"

namespace {

// Bit matrices inline up to dimension 45, candidate lists up to 256 entries.
using GraphBits = dbm_detail::ScratchArray<uint32_t, 64>;
using Candidates = dbm_detail::ScratchArray<uint32_t, 256>;

uint64_t graphsMade = 0;

// The minimal graph of a subtrahend without the implied lower bounds, made
// the first time a member needs it.
class SubtrahendGraph {
  public:
    SubtrahendGraph(const dbm_bound_t* b, uint32_t n)
        : b_(b), n_(n), words_(dbm_bit_matrix_words(n)) {}

    bool made() const { return bits_.has_value(); }
    const uint32_t* bits() { return bits_->get(); }
    uint32_t words() const { return words_; }
    uint32_t count() const { return count_; }

    // Returns the number of constraints.
    uint32_t make() {
        ++graphsMade;
        bits_.emplace(words_ == 0 ? 1 : words_);
        if (n_ <= 1) return count_ = 0;
        count_ = dbm_minimal_graph(b_, n_, bits_->get());
        count_ = dbm_drop_implied_lower_bounds(b_, n_, bits_->get(), count_);
        return count_;
    }

  private:
    const dbm_bound_t* b_;
    uint32_t n_;
    uint32_t words_;
    uint32_t count_ = 0;
    std::optional<GraphBits> bits_;
};

FederationCell* join_lists(FederationCell* a, uint32_t countA, FederationCell* b, uint32_t countB) {
    return countB < countA ? Federation::appendCells(b, a) : Federation::appendCells(a, b);
}

}  // namespace

uint64_t Federation::subtrahendGraphCount() {
    return graphsMade;
}

FederationCell* Federation::cellMinusZone(FederationCell* cell, const dbm_bound_t* b, uint32_t n,
                                          const uint32_t* matrix, uint32_t words, uint32_t c,
                                          uint32_t* pieces) {
    *pieces = 0;
    const dbm_bound_t* a = cell->zone.bounds();
    // The constraints of b that cut a, as (j << 16) | i.
    Candidates candidates(c);
    uint32_t size = 0;
    uint32_t seen = 0;
    for (uint32_t w = 0; w < words && seen < c; ++w) {
        for (uint32_t bits = matrix[w]; bits != 0 && seen < c; bits &= bits - 1) {
            ++seen;
            const uint32_t k = w * 32 + static_cast<uint32_t>(__builtin_ctz(bits));
            const uint32_t i = k / n;
            const uint32_t j = k % n;
            if (b[k] < a[k]) candidates[size++] = (j << 16) | i;
        }
    }
    FederationCell* result = endCell;
    if (size == 0) {
        releaseCell(cell);  // a lies in b
        return result;
    }
    while (true) {
        a = cell->zone.bounds();
        constexpr uint32_t kNone = UINT32_MAX;
        uint32_t chosen = kNone;
        bool chosenUnbounded = false;
        int64_t chosenCut = 0;
        for (uint32_t p = 0; p < size;) {
            const uint32_t i = candidates[p] & 0xffff;
            const uint32_t j = candidates[p] >> 16;
            const dbm_bound_t bij = b[i * n + j];
            const dbm_bound_t aij = a[i * n + j];
            if (a[j * n + i] <= dbm_bound_complement(bij)) {
                // What is left of a lies outside b altogether.
                cell->next = result;
                ++*pieces;
                return cell;
            }
            if (bij < aij) {
                if (!chosenUnbounded) {
                    if (aij == dbm_infinity) {
                        chosen = p;
                        chosenUnbounded = true;
                    } else {
                        const int64_t cut = int64_t{bij} - aij;
                        if (chosen == kNone || cut < chosenCut) {
                            chosen = p;
                            chosenCut = cut;
                        }
                    }
                }
                ++p;
            } else {
                // a was tightened meanwhile and this constraint no longer cuts.
                candidates[p] = candidates[--size];
                if (chosen == size) chosen = p;
                if (size == 0) {
                    releaseCell(cell);
                    return result;
                }
            }
        }
        const uint32_t i = candidates[chosen] & 0xffff;
        const uint32_t j = candidates[chosen] >> 16;
        candidates[chosen] = candidates[--size];
        const dbm_bound_t bij = b[i * n + j];
        if (size == 0) {
            // The last cut: what is left of a beyond it is the last piece.
            dbm_bound_t* w = cell->zone.writableBounds();
            w[j * n + i] = dbm_bound_complement(bij);
            dbm_close_pair(w, n, j, i);
            cell->next = result;
            ++*pieces;
            return cell;
        }
        // The piece of a beyond the cut, then a keeps the side inside it.
        FederationCell* piece = allocateCell(result);
        dbm_bound_t* p = piece->zone.replaceWithNewNode(n);
        dbm_copy_bounds(p, cell->zone.bounds(), n);
        p[j * n + i] = dbm_bound_complement(bij);
        dbm_close_pair(p, n, j, i);
        result = piece;
        ++*pieces;
        dbm_bound_t* w = cell->zone.writableBounds();
        w[i * n + j] = bij;
        dbm_close_pair(w, n, i, j);
    }
}

void Federation::subtractZone(const dbm_bound_t* b, uint32_t n) {
    SubtrahendGraph graph(b, n);
    FederationCell* result = endCell;
    uint32_t resultCount = 0;
    for (FederationCell* cell = head_->first; cell != endCell;) {
        FederationCell* following = cell->next;
        const dbm_bound_t* a = cell->zone.bounds();
        if (!dbm_intersects(a, b, n)) {
            cell->next = result;
            result = cell;
            ++resultCount;
        } else if (!graph.made() && dbm_is_subset(a, b, n)) {
            // Once the graph is made, the split finds this as cheaply.
            releaseCell(cell);
        } else if ((graph.made() ? graph.count() : graph.make()) == 0) {
            // b is the whole space, so nothing is left of any member.
            releaseCells(cell);
            releaseCells(result);
            head_->first = nullptr;
            head_->count = 0;
            return;
        } else {
            uint32_t count = 0;
            FederationCell* pieces =
                cellMinusZone(cell, b, n, graph.bits(), graph.words(), graph.count(), &count);
            pruneIncluded(result, resultCount, pieces, count);
            result = join_lists(result, resultCount, pieces, count);
            resultCount += count;
        }
        cell = following;
    }
    head_->first = result;
    head_->count = resultCount;
}

void Federation::subtract(const dbm_bound_t* dbm) {
    if (head_->count == 0) return;
    if (head_->dimension == 1) {
        clear();
        return;
    }
    makePrivate();
    subtractZone(dbm, head_->dimension);
}

void Federation::subtract(const DBMHandle& zone) {
    if (head_->count == 0 || zone.isEmpty()) return;
    if (head_->dimension == 1) {
        clear();
        return;
    }
    const DBMHandle kept(zone);  // zone may be one of the members
    makePrivate();
    subtractZone(kept.bounds(), head_->dimension);
}

void Federation::subtract(const Federation& other) {
    if (head_->count == 0 || other.isEmpty()) return;
    const Federation source(other);  // other may be this very handle
    makePrivate();
    for (const DBMHandle& zone : source) {
        subtractZone(zone.bounds(), head_->dimension);
        if (head_->count == 0) return;
    }
}

Federation Federation::difference(const DBMHandle& a, const dbm_bound_t* b, uint32_t n) {
    Federation result(n);
    if (a.isEmpty() || n < 2) return result;
    if (!dbm_intersects(a.bounds(), b, n)) {
        result.assign(a);
        return result;
    }
    if (dbm_is_subset(a.bounds(), b, n)) return result;
    SubtrahendGraph graph(b, n);
    if (graph.make() == 0) return result;
    FederationCell* cell = allocateCell(endCell);
    cell->zone = a;
    uint32_t count = 0;
    result.head_->first =
        cellMinusZone(cell, b, n, graph.bits(), graph.words(), graph.count(), &count);
    result.head_->count = count;
    return result;
}

Federation Federation::difference(const dbm_bound_t* a, const dbm_bound_t* b, uint32_t n) {
    if (n <= 1) return Federation(n);
    return difference(DBMHandle(a, n), b, n);
}
