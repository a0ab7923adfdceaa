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

// Runs of cells one after another.
template <typename Run>
struct Runs {
    const Run* first;
    const Run* last;
    const Run* begin() const { return first; }
    const Run* end() const { return last; }
};

// A set of cells of the variable table, one bit each.
class CellBits {
  public:
    explicit CellBits(std::size_t cells) : words((cells + 63) / 64, 0) {}

    bool test(std::size_t cell) const { return (words[cell / 64] >> (cell % 64) & 1) != 0; }
    void set(std::size_t cell) { words[cell / 64] |= uint64_t{1} << (cell % 64); }

    template <typename List>
    void add(const List& runs) {
        for (const auto& run : runs) {
            eachWord(run, [&](std::size_t k, uint64_t mask) {
                words[k] |= mask;
                return true;
            });
        }
    }
    // Some cell of the runs is held.
    template <typename List>
    bool any(const List& runs) const {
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
    template <typename List>
    bool covers(const CellBits& of, const List& runs) const {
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

Compiler::EdgeSymbols Compiler::symbolsOf(const QAMO::expression_t& guard,
                                          const QAMO::expression_t& sync,
                                          const QAMO::expression_t& update) {
    EdgeSymbols symbols;
    auto reads = [](const QAMO::expression_t& e, std::vector<QAMO::symbol_t>& into) {
        if (e.empty()) return;
        std::set<QAMO::symbol_t> found;
        e.collectReads(found);
        into.assign(found.begin(), found.end());
    };
    reads(guard, symbols.guardReads);
    reads(sync, symbols.syncReads);
    reads(update, symbols.updateReads);
    if (!update.empty()) {
        std::set<QAMO::symbol_t> found;
        update.collectChanges(found);
        symbols.updateWrites.assign(found.begin(), found.end());
    }
    return symbols;
}

void Compiler::appendCells(const std::vector<QAMO::symbol_t>& symbols, bool& untold) {
    const std::size_t first = effectRuns.size();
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
        for (const Cell& cell : cells) {
            effectRuns.push_back({cell.offset, cell.offset + cell.symbol->size});
        }
    }
    const auto runs = effectRuns.begin() + static_cast<std::ptrdiff_t>(first);
    std::sort(runs, effectRuns.end(),
              [](const CellRun& a, const CellRun& b) { return a.first < b.first; });
    std::size_t kept = first;
    for (std::size_t k = first; k < effectRuns.size(); ++k) {
        const CellRun run = effectRuns[k];
        if (kept > first && run.first <= effectRuns[kept - 1].end) {
            effectRuns[kept - 1].end = std::max(effectRuns[kept - 1].end, run.end);
        } else {
            effectRuns[kept++] = run;
        }
    }
    effectRuns.resize(kept);
}

Compiler::Effects Compiler::effectsOf(const EdgeSymbols& symbols) {
    Effects effects;
    auto group = [&](EffectGroup k, const std::vector<QAMO::symbol_t>& named) {
        effects.run[k] = static_cast<uint32_t>(effectRuns.size());
        appendCells(named, effects.untold);
    };
    group(kGuardReads, symbols.guardReads);
    group(kSyncReads, symbols.syncReads);
    group(kUpdateReads, symbols.updateReads);
    group(kUpdateWrites, symbols.updateWrites);
    effects.run[4] = static_cast<uint32_t>(effectRuns.size());
    return effects;
}

void Compiler::recordEdgeEffects(const QAMO::template_t& templ) {
    std::vector<EdgeSymbols>& symbols = templateSymbols[&templ];
    if (symbols.size() != templ.edges.size()) {
        symbols.clear();
        for (const QAMO::edge_t& edge : templ.edges) {
            symbols.push_back(symbolsOf(edge.guard, edge.synchronisation, edge.assignment));
        }
    }
    std::vector<Effects> effects;
    effects.reserve(symbols.size());
    for (const EdgeSymbols& edge : symbols) effects.push_back(effectsOf(edge));
    edgeEffects.resize(system->processes.size());
    edgeEffects.back() = std::move(effects);
}

ValueProjection Compiler::valueProjection(const std::vector<int32_t>& cells) const {
    const std::size_t size = variableTable->size();
    const auto runs = [this](const Effects& effects, EffectGroup k) {
        return Runs<CellRun>{effectRuns.data() + effects.run[k],
                             effectRuns.data() + effects.run[k + 1]};
    };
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
            followed.add(runs(edgeEffects[p][e], kSyncReads));
            if (receivers[p][e]) followed.add(runs(edgeEffects[p][e], kGuardReads));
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
            if (taken || !followed.any(runs(effects, kUpdateWrites))) return;
            taken = true;
            followed.add(runs(effects, kUpdateReads));
            followed.add(runs(effects, kGuardReads));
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
            if (followed.covers(state, runs(edgeEffects[p][e], kGuardReads))) {
                flags |= ValueProjection::kGuardEvaluated;
            }
            if (run[p][e]) flags |= ValueProjection::kUpdateRun;
        }
    }
    projection.beforeUpdate = before;
    projection.afterUpdate = after;
    return projection;
}
