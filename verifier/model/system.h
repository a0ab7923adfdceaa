#ifndef TESSEL_VERIFIER_MODEL_SYSTEM_H
#define TESSEL_VERIFIER_MODEL_SYSTEM_H

// The compiled network of timed automata: its processes in order, the update
// hooks the successor computation runs around every transition, the progress
// measures, the table of every location, and the free list of the blocks
// that its symbolic states live in.
//
// Every state taken from a System must be released before the System goes;
// the System frees the blocks on its free list.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <utility>
#include <vector>

#include "base/object.h"
#include "verifier/model/const_edge_array.h"
#include "verifier/model/difference_bound_log.h"
#include "verifier/model/expression.h"
#include "verifier/model/location_table.h"
#include "verifier/model/model_element.h"
#include "verifier/model/process.h"
#include "verifier/model/progress_measure.h"

class SymbolicState;

class System : public base::Object, public ModelElement {
  public:
    // Room for `locationCount` locations; more than 65535 raises RuntimeError
    // "Cannot handle systems with more than 65535 locations".
    explicit System(uint32_t locationCount);
    ~System() override;

    // The process's index becomes its position.
    void addProcess(Process* process);
    // A second hook joins the first in a CommaExpression: hooks run in the
    // order they were added.
    void addBeforeUpdate(ExpressionRef expression);
    void addAfterUpdate(ExpressionRef expression);
    ExpressionRef getBeforeUpdate() const { return beforeUpdate; }
    ExpressionRef getAfterUpdate() const { return afterUpdate; }
    void setInitialUpdate(ExpressionRef expression) { initialUpdate = std::move(expression); }
    // Adds the hidden meta variable "#depth" and an after-update that counts
    // it up, unless "#depth" is already there.
    void addDepthCounter();
    // Finalises every process, and notes the edges whose interned arrays go
    // with the network.
    void finalise();

    // Every process in its initial location, every clock 0, the initial
    // values, the initial update, restricted by the invariants. When they
    // cannot hold, the state is released and InitialStateUndefinedException
    // raised. The caller owns the result.
    SymbolicState* getInitialState();
    uint32_t stateSizeInBytes() const;

    // Restricts `region` to the valuations of the state's discrete part from
    // which the transition leads into it: the source invariants and guards
    // restrict it, the clock assignments are undone. The state does not
    // change. Always true; the caller tests the region for emptiness.
    bool preimage(SymbolicState& state, ConstEdgeArray edges, int32_t* region);

    // Every process, then the system.
    void accept(ModelVisitor& visitor) override;

    // The difference constraints the searches of this network have met,
    // shared with its compiled clock comparisons.
    const std::shared_ptr<DifferenceBoundLog>& differenceBounds() const { return boundLog; }
    std::ostream& print(std::ostream& out) const;

    // Blocks waiting on the free list.
    uint32_t freeStateCount() const { return freeCount; }

    std::vector<base::Ref<Process>> processes;
    bool hasPriorities = false;
    int32_t defaultChannelPriority = 0;
    ExpressionRef beforeUpdate;
    ExpressionRef afterUpdate;
    std::vector<ProgressMeasure> progressMeasures;
    LocationTable locations;

  private:
    friend class SymbolicState;

    SymbolicState* takeFreeBlock(uint32_t words);
    void pushFreeBlock(SymbolicState* block);
    void freeAllBlocks();

    // Free list, last released first; all its blocks have blockWords words.
    SymbolicState* freeStates = nullptr;
    uint32_t freeCount = 0;
    uint32_t blockWords = 0;
    ExpressionRef initialUpdate;
    std::shared_ptr<DifferenceBoundLog> boundLog = std::make_shared<DifferenceBoundLog>();
    // Every edge, by address: what the destructor releases the interned
    // arrays of. Listed when the network is finalised, since the destructor
    // may run after an allocation failed and must not allocate; a network
    // never finalised was never searched, so no array names its edges.
    std::vector<Edge*> sortedEdges;
};

#endif
