// What each edge may read and write, by the cells of the variable table,
// and the projection an exploration of the network's values keeps: the
// cells the clock bounds read, and, transitively, what the updates that may
// change them and their guards read.
//
// Reads and writes are those of the model's symbols (a whole array for any
// of its elements, a whole record for any field), calls followed into every
// function they may reach and reference arguments counted as read and
// written, so they cover whatever the compiled code may touch; storage
// that a plain assignment only overwrites is not read. A process's
// reference parameter names the cells of its argument.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/template.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/meta_variable.h"
#include "verifier/compiler/regular_variable.h"
#include "verifier/compiler/undefined_range_exception.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/channel_info.h"
#include "verifier/model/edge.h"
#include "verifier/model/process.h"

namespace {

// A set of cells of the variable table, one bit each.
class CellBits {
  public:
    explicit CellBits(std::size_t cells) : words((cells + 63) / 64, 0) {}

    bool test(std::size_t cell) const { return (words[cell / 64] >> (cell % 64) & 1) != 0; }
    void set(std::size_t cell) { words[cell / 64] |= uint64_t{1} << (cell % 64); }

    // Adds the cells of the runs; true when one was not held.
    template <typename Runs>
    bool add(const Runs& runs) {
        bool grew = false;
        for (const auto& run : runs) {
            eachWord(run, [&](std::size_t k, uint64_t mask) {
                grew = grew || (words[k] & mask) != mask;
                words[k] |= mask;
                return true;
            });
        }
        return grew;
    }
    // Some cell of the runs is held.
    template <typename Runs>
    bool any(const Runs& runs) const {
        for (const auto& run : runs) {
            bool found = false;
            eachWord(run, [&](std::size_t k, uint64_t mask) {
                found = (words[k] & mask) != 0;
                return !found;
            });
            if (found) return true;
        }
        return false;
    }
    // Every cell of the runs that `of` holds is held here.
    template <typename Runs>
    bool covers(const CellBits& of, const Runs& runs) const {
        for (const auto& run : runs) {
            bool missing = false;
            eachWord(run, [&](std::size_t k, uint64_t mask) {
                missing = (of.words[k] & ~words[k] & mask) != 0;
                return !missing;
            });
            if (missing) return false;
        }
        return true;
    }

  private:
    // Calls f(word, mask) for the words of the run, clipped to the set,
    // while f answers true.
    template <typename Run, typename F>
    void eachWord(const Run& run, F f) const {
        const std::size_t size = words.size() * 64;
        const auto first = static_cast<std::size_t>(std::max<int32_t>(run.first, 0));
        const std::size_t end =
            std::min(static_cast<std::size_t>(std::max<int32_t>(run.end, 0)), size);
        for (std::size_t k = first / 64; first < end && k <= (end - 1) / 64; ++k) {
            uint64_t mask = ~uint64_t{0};
            if (k == first / 64) mask &= ~uint64_t{0} << (first % 64);
            if (k == (end - 1) / 64 && end % 64 != 0) mask &= ~uint64_t{0} >> (64 - end % 64);
            if (!f(k, mask)) return;
        }
    }

    std::vector<uint64_t> words;
};

}  // namespace

void Compiler::addCells(const std::set<QAMO::symbol_t>& symbols, std::vector<CellRun>& runs,
                        bool& untold) {
    for (const QAMO::symbol_t& symbol : symbols) {
        // A select's or a quantifier's name, a function's: no storage of
        // the state.
        Symbol* node = scope->lookup(symbol);
        if (node == nullptr || node->type.is(QAMO::TYPE_FUNCTION)) continue;
        CellSet cells;
        try {
            if (denotedBy(node, node->getAbsoluteOffset(), cells) != Storage::Cells) untold = true;
        } catch (const UndefinedRangeException&) {
            untold = true;
        } catch (const CannotEvaluateExpression&) {
            untold = true;
        }
        for (const Cell& cell : cells)
            runs.push_back({cell.offset, cell.offset + cell.symbol->size});
    }
    std::sort(runs.begin(), runs.end(),
              [](const CellRun& a, const CellRun& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (const CellRun& run : runs) {
        if (kept > 0 && run.first <= runs[kept - 1].end) {
            runs[kept - 1].end = std::max(runs[kept - 1].end, run.end);
        } else {
            runs[kept++] = run;
        }
    }
    runs.resize(kept);
}

Compiler::Effects Compiler::effectsOf(const QAMO::expression_t& guard,
                                      const QAMO::expression_t& sync,
                                      const QAMO::expression_t& update) {
    Effects effects;
    auto reads = [&](const QAMO::expression_t& e, std::vector<CellRun>& runs) {
        if (e.empty()) return;
        std::set<QAMO::symbol_t> symbols;
        e.collectReads(symbols);
        addCells(symbols, runs, effects.untold);
    };
    reads(guard, effects.guardReads);
    reads(sync, effects.syncReads);
    reads(update, effects.updateReads);
    if (!update.empty()) {
        std::set<QAMO::symbol_t> symbols;
        update.collectChanges(symbols);
        addCells(symbols, effects.updateWrites, effects.untold);
    }
    return effects;
}

void Compiler::recordEdgeEffects(const QAMO::template_t& templ) {
    std::vector<Effects> effects;
    effects.reserve(templ.edges.size());
    for (const QAMO::edge_t& edge : templ.edges) {
        effects.push_back(effectsOf(edge.guard, edge.synchronisation, edge.assignment));
    }
    edgeEffects.resize(system->processes.size());
    edgeEffects.back() = std::move(effects);
}

ValueProjection Compiler::valueProjection(const std::vector<int32_t>& cells) const {
    const std::size_t size = variableTable->size();
    CellBits state(size);
    for (std::size_t c = 0; c < size; ++c) {
        const Variable* variable = variableTable->at(static_cast<uint32_t>(c));
        if (dynamic_cast<const RegularVariable*>(variable) != nullptr ||
            dynamic_cast<const MetaVariable*>(variable) != nullptr) {
            state.set(c);
        }
    }

    std::vector<CellRun> wanted;
    std::vector<int32_t> read;
    for (const auto& [term, values] : networkBounds) {
        read.clear();
        if (values->count() > 1 && storedValues.cellsOf(term, read)) {
            for (int32_t cell : read) wanted.push_back({cell, cell + 1});
        }
    }
    for (int32_t cell : cells) wanted.push_back({cell, cell + 1});

    bool untold = beforeUpdateEffects.untold || afterUpdateEffects.untold;
    for (const std::vector<Effects>& process : edgeEffects) {
        for (const Effects& effects : process) untold = untold || effects.untold;
    }
    // Edges by process and template edge that receive on a broadcast channel.
    std::vector<std::vector<bool>> receivers(edgeEffects.size());
    for (std::size_t p = 0; p < edgeEffects.size(); ++p) {
        receivers[p].assign(edgeEffects[p].size(), false);
        for (const base::Ref<Edge>& edge : system->processes[p]->getEdges()) {
            for (int32_t id : edge->channelIds) {
                if (id < 0 && ChannelInfo::ofId(id).broadcast) {
                    receivers[p][static_cast<std::size_t>(edge->index)] = true;
                }
            }
        }
    }

    CellBits followed(size);
    followed.add(wanted);
    for (std::size_t p = 0; p < edgeEffects.size(); ++p) {
        for (std::size_t e = 0; e < edgeEffects[p].size(); ++e) {
            followed.add(edgeEffects[p][e].syncReads);
            if (receivers[p][e]) followed.add(edgeEffects[p][e].guardReads);
        }
    }
    std::vector<std::vector<bool>> run(edgeEffects.size());
    for (std::size_t p = 0; p < edgeEffects.size(); ++p)
        run[p].assign(edgeEffects[p].size(), false);
    bool before = false;
    bool after = false;
    // Until no update that may write a followed cell is left out.
    for (bool grew = true; grew && !untold;) {
        grew = false;
        auto take = [&](const Effects& effects, bool& taken) {
            if (taken || !followed.any(effects.updateWrites)) return;
            taken = true;
            followed.add(effects.updateReads);
            followed.add(effects.guardReads);
            grew = true;
        };
        for (std::size_t p = 0; p < edgeEffects.size(); ++p) {
            for (std::size_t e = 0; e < edgeEffects[p].size(); ++e) {
                bool taken = run[p][e];
                take(edgeEffects[p][e], taken);
                run[p][e] = taken;
            }
        }
        take(beforeUpdateEffects, before);
        take(afterUpdateEffects, after);
    }

    ValueProjection projection;
    for (std::size_t c = 0; c < size; ++c) {
        if (!state.test(c) || !(untold || followed.test(c))) continue;
        const Variable* variable = variableTable->at(static_cast<uint32_t>(c));
        if (const auto* regular = dynamic_cast<const RegularVariable*>(variable)) {
            projection.ordinary.push_back(static_cast<uint32_t>(regular->getStateIndex()));
        } else if (const auto* meta = dynamic_cast<const MetaVariable*>(variable)) {
            projection.meta.push_back(static_cast<uint32_t>(meta->getMetaIndex()));
        }
    }
    for (std::vector<uint32_t>* indices : {&projection.ordinary, &projection.meta}) {
        std::sort(indices->begin(), indices->end());
        indices->erase(std::unique(indices->begin(), indices->end()), indices->end());
    }
    // What cannot be told is followed whole: every guard and update.
    if (untold) return projection;
    projection.edges.resize(edgeEffects.size());
    for (std::size_t p = 0; p < edgeEffects.size(); ++p) {
        projection.edges[p].resize(edgeEffects[p].size(), 0);
        for (std::size_t e = 0; e < edgeEffects[p].size(); ++e) {
            uint8_t& flags = projection.edges[p][e];
            if (followed.covers(state, edgeEffects[p][e].guardReads)) {
                flags |= ValueProjection::kGuardEvaluated;
            }
            if (run[p][e]) flags |= ValueProjection::kUpdateRun;
        }
    }
    projection.beforeUpdate = before;
    projection.afterUpdate = after;
    return projection;
}
