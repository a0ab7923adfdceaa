#ifndef TESSEL_VERIFIER_MODEL_SYMBOLIC_STATE_H
#define TESSEL_VERIFIER_MODEL_SYMBOLIC_STATE_H

// A symbolic state: one current location per process, the ordinary and meta
// variables' values and a zone over the clocks, all in one block of memory:
//
//   the object | P location pointers | V + 1 words of variables |
//   M + 1 words of meta variables | N * N + 1 words of zone (a region)
//
// with P the System's processes, V and M the sizes of the two variable
// tables and N the clocks (reference clock included). Blocks come from and go
// back to a free list of their System: a state is never deleted, only
// released, and a block taken back from the list keeps whatever the last
// state left in it. Every holder of a state owns it until it passes it on or
// releases it.

#include <cstdint>
#include <iosfwd>

#include "verifier/model/channel_info.h"
#include "verifier/model/const_edge_array.h"
#include "verifier/model/int_vector.h"
#include "verifier/model/public_state.h"

class Location;
class System;

class SymbolicState : public PublicState {
  public:
    // The process-wide cost of a state used when states are compared; null
    // when no cost is in use.
    using CostFunction = int32_t (*)(const SymbolicState* state);

    // What assignClockWithResult reports.
    struct AssignmentResult {
        SymbolicState* state;
        void* extra;
    };

    // Words of one block of the System's layout (even, so blocks placed one
    // after another keep their pointers aligned).
    static uint32_t sizeInWords(const System& system);
    // Lays a block out in the caller's memory (sizeInWords words, 8-byte
    // aligned): store flag 0, trace id -1, locations, values and bounds left
    // as they are.
    static SymbolicState* createIn(System& system, void* memory);
    // The most recently released block of the System, or a new one.
    static SymbolicState* allocate(System& system);
    // Gives the state's block back to its System; null is ignored.
    static void release(SymbolicState* state);
    static SymbolicState* clone(const SymbolicState* state);
    // A clone whose zone is left as the block had it; the caller writes it.
    static SymbolicState* cloneWithoutZone(const SymbolicState* state);
    // A copy laid out in the caller's memory, which the caller keeps.
    static SymbolicState* cloneInto(const SymbolicState* state, void* memory);
    // Frees one block from allocate (null is fine).
    static void freeBlock(SymbolicState* block);

    // Locations, zone, variables, meta variables, trace id and store flag.
    void copyFrom(const SymbolicState& other);

    // Deleting a state is a fault of its holder: it aborts the process.
    static void operator delete(void* block);

    int32_t* getVariables() override { return variables->values(); }
    int32_t* getMetaVariables() override { return metaVariables->values(); }
    // One triple with the single-constraint operation, any other number with
    // the many-constraints one.
    bool constrain(const int32_t* triples, uint32_t count) override;
    void assignClock(int32_t clock, int32_t value) override;
    Location* getLocation(int32_t process) override { return locations()[process]; }
    SymbolicState* getSymbolicState() override { return this; }
    int32_t getTraceId() override { return traceId; }
    void assignClockWithResult(int32_t clock, int32_t value, AssignmentResult& result);

    Location** locations() { return reinterpret_cast<Location**>(this + 1); }
    Location* const* locations() const { return reinterpret_cast<Location* const*>(this + 1); }
    void setLocation(uint32_t process, Location* location) { locations()[process] = location; }
    const int32_t* getVariables() const { return variables->values(); }
    const int32_t* getMetaVariables() const { return metaVariables->values(); }

    // Lets time pass: no clock keeps an upper bound. Invariants are not
    // applied.
    void delay();
    // The state has a zone and no clock has an upper bound in it.
    bool isUnbounded() const;
    bool isCommitted() const;
    bool isUrgentOrCommitted() const;
    // True when the array has edges and none of their processes is, here, in
    // a loop-entry location.
    bool noLoopEntryTargets(ConstEdgeArray edges) const;
    // Restricts the zone by the invariants of the current locations; false at
    // the first that cannot hold (earlier ones stay applied).
    bool checkInvariants();
    // The same result, in one pass when every invariant is constant upper
    // bounds; on false the zone is only known to be empty. With `delayFirst`
    // time passes first, as delay() does.
    bool applyInvariants(bool delayFirst);
    // An urgent synchronisation or urgent broadcast send is enabled, so time
    // may not pass. Guards are only tested; the state does not change.
    bool hasUrgentTransition() { return ChannelInfo::urgentCount() != 0 && findUrgentTransition(); }

    // Same locations and ordinary variables.
    bool equalDiscrete(const SymbolicState& other) const;
    bool equal(const SymbolicState& other) const;
    // 0 different, 1 this contains other, 2 this is inside other, 3 equal; with
    // a cost function a state covers another only when it is not dearer.
    uint32_t relation(const SymbolicState& other) const;

    static void setCostFunction(CostFunction function);
    static CostFunction getCostFunction();
    // The cost function's value, 0 without one.
    int32_t getCost() const;
    // Sum of the current locations' cost rates (a location without one counts
    // 0).
    int32_t getCostRate();
    // Raises Bug: no priced delay exists.
    [[noreturn]] void pricedDelay();

    // The state text of the protocol: locations, zone (all finite bounds, or
    // with `minimal` a minimal constraint system), values; each section ends
    // with a "." line.
    std::ostream& print(std::ostream& out, bool minimal) const;
    // "( " process.location ... ")\n"
    std::ostream& printLocations(std::ostream& out) const;
    std::ostream& debugPrint(std::ostream& out) const;

    uint32_t processCount;
    // The state's region: the dimension word, then the matrix.
    int32_t* zone;
    IntVector* variables;
    IntVector* metaVariables;
    // Non-zero when the passed/waiting list must keep the state once explored.
    uint32_t storeFlag;
    // Trace-store entry of the step that produced the state; -1 for none.
    int32_t traceId;
    // The owner of the block; not a counted reference.
    System* system;

  private:
    friend class System;

    SymbolicState(System& owner, uint32_t processes, int32_t* zone, IntVector* variables,
                  IntVector* metaVariables);
    ~SymbolicState() override = default;

    void copyDiscrete(const SymbolicState& other);
    // hasUrgentTransition when some channel is urgent.
    bool findUrgentTransition();

    // Link of the System's free list while the block waits there.
    SymbolicState* nextFree = nullptr;
    // sizeInWords of the layout the block was made with.
    uint32_t layoutWords = 0;
};

#endif
