// Reads in an edge's update that the edge's guard bounds, for the
// stored-value analysis.
//
// The successor takes an edge only where its guard holds, and the guard is
// tested on the very state its update then reads, provided nothing runs in
// between that could store into the cell: the update hook that runs before
// every edge's update, a partner's update (a receiving edge's update runs
// after the sender's), or an earlier part of the update itself. So a read of
// a cell in the update, before anything in it may have stored into the cell,
// sees only values that a conjunct `c op k` of the guard (k a constant)
// allows. That keeps a counter such as `v < 4` with `v = v + 1` at the
// values it takes, not at every value of its type.
//
// Kept simple where it need not be sharp: a receiving edge, a model with an
// update hook, and every read after a call or after a store whose value or
// target itself stores (whose stores come before the read) are not bounded;
// reads inside the functions an update calls are not either (their bodies
// are compiled where they are declared).

#include <algorithm>
#include <limits>
#include <vector>

#include "verifier/compiler/analyser_in_scope.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/scalar_type.h"
#include "verifier/compiler/undefined_range_exception.h"
#include "verifier/model/cannot_evaluate_expression.h"

namespace {

constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

// The comparison read the other way round: k < c is c > k.
QAMO::kind_t mirrored(QAMO::kind_t kind) {
    switch (kind) {
        case QAMO::LT:
            return QAMO::GT;
        case QAMO::LEQ:
            return QAMO::GEQ;
        case QAMO::GEQ:
            return QAMO::LEQ;
        case QAMO::GT:
            return QAMO::LT;
        default:
            return kind;
    }
}

// The values c can have where `c kind k` holds; false when there are none.
bool allowedBy(QAMO::kind_t kind, int32_t k, ValueSet::Run& allowed) {
    switch (kind) {
        case QAMO::LT:
            if (k == kMinInt) return false;
            allowed = {kMinInt, k - 1};
            return true;
        case QAMO::LEQ:
            allowed = {kMinInt, k};
            return true;
        case QAMO::GT:
            if (k == kMaxInt) return false;
            allowed = {k + 1, kMaxInt};
            return true;
        case QAMO::GEQ:
            allowed = {k, kMaxInt};
            return true;
        case QAMO::EQ:
            allowed = {k, k};
            return true;
        default:
            return false;
    }
}

}  // namespace

bool Compiler::singleScalarCell(const QAMO::expression_t& e, int32_t& cell) {
    const QAMO::kind_t kind = e.getKind();
    if (kind != QAMO::IDENTIFIER && kind != QAMO::ARRAY && kind != QAMO::DOT) return false;
    if (!isScalar(e.getType())) return false;
    CellSet cells;
    try {
        if (storageCells(e, cells) != Storage::Cells) return false;
    } catch (const UndefinedRangeException&) {
        return false;
    } catch (const CannotEvaluateExpression&) {
        return false;
    }
    if (cells.size() != 1 || cells.begin()->symbol->size != 1) return false;
    cell = cells.begin()->offset;
    return true;
}

void Compiler::addGuardConjunct(const QAMO::expression_t& conjunct) {
    const QAMO::kind_t kind = conjunct.getKind();
    if (kind != QAMO::LT && kind != QAMO::LEQ && kind != QAMO::GEQ && kind != QAMO::GT &&
        kind != QAMO::EQ) {
        return;
    }
    // A clock comparison bounds no cell.
    if (!conjunct[0].getType().isIntegral() || !conjunct[1].getType().isIntegral()) return;
    int32_t cell = 0;
    int32_t k = 0;
    ValueSet::Run allowed{kMinInt, kMaxInt};
    if (singleScalarCell(conjunct[0], cell) && constantValue(conjunct[1], k)) {
        if (!allowedBy(kind, k, allowed)) return;
    } else if (singleScalarCell(conjunct[1], cell) && constantValue(conjunct[0], k)) {
        if (!allowedBy(mirrored(kind), k, allowed)) return;
    } else {
        return;
    }
    auto [entry, fresh] = guardedReads.try_emplace(cell, allowed);
    if (fresh) return;
    // Two conjuncts on one cell: both hold. One that leaves nothing means
    // the edge is never taken; its reads are then left unbounded.
    const int32_t first = std::max(entry->second.first, allowed.first);
    const int32_t last = std::min(entry->second.last, allowed.last);
    if (first > last) {
        guardedReads.erase(entry);
        return;
    }
    entry->second = {first, last};
}

void Compiler::boundReadsByGuard(const QAMO::edge_t& edge, const QAMO::expression_t& guard) {
    guardedReads.clear();
    if (!describingStores() || !model->getBeforeUpdate().empty()) return;
    // A receiving edge's update runs after its sender's.
    if (!edge.synchronisation.empty() && edge.synchronisation.getSync() != 1) return;
    AnalyserInScope inScope(*this);
    // A chain of conjunctions is as long as the guard's text: taken apart
    // without recursion.
    std::vector<const QAMO::expression_t*> open{&guard};
    while (!open.empty()) {
        const QAMO::expression_t& e = *open.back();
        open.pop_back();
        if (e.getKind() == QAMO::AND) {
            open.push_back(&e[1]);
            open.push_back(&e[0]);
        } else {
            addGuardConjunct(e);
        }
    }
}

StoredValues::Term Compiler::guardedRead(int32_t cell, StoredValues::Term read) {
    if (guardedReads.empty() || !activeFunctions.empty()) return read;
    const auto found = guardedReads.find(cell);
    if (found == guardedReads.end()) return read;
    return storedValues.within(read, found->second.first, found->second.last);
}

void Compiler::forgetGuardedReads(const CellSet& cells) {
    for (const Cell& cell : cells) {
        for (int32_t k = 0; k < cell.symbol->size; ++k) guardedReads.erase(cell.offset + k);
    }
}

bool Compiler::mayStore(const QAMO::expression_t& e) {
    std::vector<const QAMO::expression_t*> open{&e};
    while (!open.empty()) {
        const QAMO::expression_t& node = *open.back();
        open.pop_back();
        if (node.empty()) continue;
        const QAMO::kind_t kind = node.getKind();
        if ((kind >= QAMO::ASSIGN && kind <= QAMO::ASSRSHIFT) ||
            (kind >= QAMO::POSTINCREMENT && kind <= QAMO::PREDECREMENT) || kind == QAMO::FUNCALL) {
            return true;
        }
        for (uint32_t k = 0; k < node.getSize(); ++k) open.push_back(&node[k]);
    }
    return false;
}
