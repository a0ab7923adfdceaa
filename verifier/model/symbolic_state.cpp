/*
 * Keeps each symbolic state in a single block of memory: the object, one location pointer per
 * process, the ordinary variables, the meta variables and the zone. allocate takes a block from
 * the system's free list or from the heap, the clone functions fill it, and release hands it back.
 * The block size follows from the process, variable and clock tables, and waiting blocks are
 * dropped once it changes. Constraints, clock assignments, delays and invariants change the zone
 * in place. Comparisons look at locations and ordinary variables first and turn to the zone only
 * when these agree.
 */
#include "verifier/model/symbolic_state.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

#include "dbm/constrain.h"
#include "dbm/delay.h"
#include "dbm/properties.h"
#include "dbm/scratch.h"
#include "dbm/update.h"
#include "verifier/model/bug.h"
#include "verifier/model/channel_info.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/edge.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"
#include "verifier/model/region.h"
#include "verifier/model/system.h"
#include "verifier/model/variable_info.h"

namespace {

// Shared by all states. While it is null, relation compares zones alone and getCost gives 0.
SymbolicState::CostFunction costFunction = nullptr;

static_assert(sizeof(SymbolicState) % 8 == 0, "location pointers follow the object");

}  // namespace

SymbolicState::SymbolicState(System& owner, uint32_t processes, int32_t* zone, IntVector* variables,
                             IntVector* metaVariables)
    : processCount(processes),
      zone(zone),
      variables(variables),
      metaVariables(metaVariables),
      storeFlag(0),
      traceId(-1),
      system(&owner) {}

namespace {

// sizeInWords, inline where every copy of a state asks for it.
inline uint32_t blockWords(const System& system) {
    const auto processes = static_cast<uint32_t>(system.processes.size());
    const uint32_t clocks = ClockInfo::size();
    // The parts are summed in the order createIn lays them out; a part added in one place must be
    // added in the other, or the zone at the end would run past the block.
    const uint32_t words = static_cast<uint32_t>(sizeof(SymbolicState) / 4) +
                           processes * static_cast<uint32_t>(sizeof(Location*) / 4) +
                           IntVector::sizeInWords(VariableInfo::ordinary().size()) +
                           IntVector::sizeInWords(VariableInfo::meta().size()) +
                           region::sizeInWords(clocks);
    // Rounds up to an even number of words, so 41 becomes 42 and 42 stays, which makes the block a
    // multiple of 8 bytes.
    return (words + 1) & ~uint32_t{1};
}

}  // namespace

uint32_t SymbolicState::sizeInWords(const System& system) {
    return blockWords(system);
}

// The System's free list lives beside the blocks it hands out, so that
// allocate and release, which every copy and every dropped state goes
// through, take and give blocks without a call.
SymbolicState* System::takeFreeBlock(uint32_t words) {
    if (words != blockWords) {
        // The tables changed since the waiting blocks were laid out (or no
        // block was made yet): they no longer fit, so none is handed out.
        freeAllBlocks();
        blockWords = words;
        return nullptr;
    }
    SymbolicState* block = freeStates;
    if (block == nullptr) return nullptr;
    // Only the link is reset. Locations, variables, zone, trace id and store flag keep the values
    // of the released state until the new user overwrites them.
    freeStates = block->nextFree;
    block->nextFree = nullptr;
    --freeCount;
    return block;
}

void System::pushFreeBlock(SymbolicState* block) {
    if (block->layoutWords != blockWords) {
        // Laid out before the tables last changed: of no further use.
        SymbolicState::freeBlock(block);
        return;
    }
    // The link lives in the block itself, so the list needs no memory of its own, and the block
    // released last is reused first.
    block->nextFree = freeStates;
    freeStates = block;
    ++freeCount;
}

// The memory must have room for sizeInWords(system) words. The vectors and the zone are placed
// first, and then the object is constructed in front of them with pointers into its own block.
SymbolicState* SymbolicState::createIn(System& system, void* memory) {
    const auto processes = static_cast<uint32_t>(system.processes.size());
    auto* object = static_cast<SymbolicState*>(memory);
    auto* words = reinterpret_cast<int32_t*>(reinterpret_cast<Location**>(object + 1) + processes);
    const uint32_t v = VariableInfo::ordinary().size();
    const uint32_t m = VariableInfo::meta().size();
    IntVector* variables = IntVector::initAt(words, v);
    words += IntVector::sizeInWords(v);
    IntVector* metaVariables = IntVector::initAt(words, m);
    words += IntVector::sizeInWords(m);
    // Writes the dimension only; the zone's entries are still unset when createIn returns.
    int32_t* zone = region::initAt(ClockInfo::size(), false, words);
    auto* state = ::new (memory) SymbolicState(system, processes, zone, variables, metaVariables);
    // Remembered per block, so that pushFreeBlock can tell a block of an outdated layout and clone
    // knows how much to copy.
    state->layoutWords = sizeInWords(system);
    return state;
}

SymbolicState* SymbolicState::allocate(System& system) {
    const uint32_t words = blockWords(system);
    if (SymbolicState* recycled = system.takeFreeBlock(words)) return recycled;
    void* memory = ::operator new(sizeof(int32_t) * words);
    return createIn(system, memory);
}

// Accepts null. The block goes to the free list of the state's own system, which must therefore
// still exist.
void SymbolicState::release(SymbolicState* state) {
    if (state != nullptr) state->system->pushFreeBlock(state);
}

SymbolicState* SymbolicState::clone(const SymbolicState* state) {
    SymbolicState* copy = allocate(*state->system);
    const bool sameLayout = copy->processCount == state->processCount &&
                            copy->variables->count == state->variables->count &&
                            copy->metaVariables->count == state->metaVariables->count &&
                            copy->zone[0] == state->zone[0];
    if (!sameLayout) {
        copy->copyFrom(*state);
        return copy;
    }
    // Blocks of one layout hold everything after the object at the same
    // places, the vectors' counts and the region's dimension included, so
    // that part is copied in one go.
    std::memcpy(static_cast<void*>(copy + 1), static_cast<const void*>(state + 1),
                sizeof(int32_t) * state->layoutWords - sizeof(SymbolicState));
    // The bulk copy starts behind the object, because the object's pointers must go on naming the
    // copy's own block. The trace id and store flag lie inside the object and are carried over
    // separately.
    copy->traceId = state->traceId;
    copy->storeFlag = state->storeFlag;
    return copy;
}

// The zone of the result has its dimension but no meaningful entries, so the caller must fill it
// before any zone operation.
SymbolicState* SymbolicState::cloneWithoutZone(const SymbolicState* state) {
    SymbolicState* copy = allocate(*state->system);
    copy->copyDiscrete(*state);
    return copy;
}

SymbolicState* SymbolicState::cloneInto(const SymbolicState* state, void* memory) {
    SymbolicState* copy = createIn(*state->system, memory);
    copy->copyFrom(*state);
    return copy;
}

// Calls the global operator, matching the ::operator new in allocate; the class's own operator
// delete aborts.
void SymbolicState::freeBlock(SymbolicState* block) {
    ::operator delete(static_cast<void*>(block));
}

void SymbolicState::copyFrom(const SymbolicState& other) {
    std::memcpy(locations(), other.locations(), sizeof(Location*) * processCount);
    region::assign(zone, other.zone);
    variables->assign(*other.variables);
    metaVariables->assign(*other.metaVariables);
    traceId = other.traceId;
    storeFlag = other.storeFlag;
}

void SymbolicState::copyDiscrete(const SymbolicState& other) {
    std::memcpy(locations(), other.locations(), sizeof(Location*) * processCount);
    variables->assign(*other.variables);
    metaVariables->assign(*other.metaVariables);
    traceId = other.traceId;
    storeFlag = other.storeFlag;
}

void SymbolicState::operator delete(void*) {
    std::fputs("delete called on SymbolicState\n", stderr);
    std::abort();
}

bool SymbolicState::constrain(const int32_t* triples, uint32_t count) {
    const uint32_t n = region::dimension(zone);
    dbm_bound_t* matrix = region::matrix(zone);
    // Callers check clock indices where they compute them.
    for (uint32_t k = 0; k < count; ++k) {
        assert(static_cast<uint32_t>(triples[3 * k]) < n);
        assert(static_cast<uint32_t>(triples[3 * k + 1]) < n);
    }
    // The third word of a triple is an already encoded bound, not a plain constant as
    // region::constrain takes.
    if (count == 1) {
        return dbm_constrain(matrix, n, static_cast<uint32_t>(triples[0]),
                             static_cast<uint32_t>(triples[1]), triples[2]);
    }
    // With nothing to add, the result still tells whether the zone is non-empty.
    if (count == 0) return !dbm_is_empty(matrix, n);
    // Reads the words in place as dbm_constraint_t, so that type must stay three 32-bit fields in
    // the order i, j, bound.
    return dbm_constrain_many(matrix, n, reinterpret_cast<const dbm_constraint_t*>(triples), count);
}

void SymbolicState::assignClock(int32_t clock, int32_t value) {
    // Clock 0 is the reference clock and cannot be assigned.
    assert(clock > 0 && static_cast<uint32_t>(clock) < region::dimension(zone));
    dbm_assign_clock(region::matrix(zone), region::dimension(zone), static_cast<uint32_t>(clock),
                     value);
}

void SymbolicState::assignClockWithResult(int32_t clock, int32_t value, AssignmentResult& result) {
    assignClock(clock, value);
    result.state = this;
    result.extra = nullptr;
}

void SymbolicState::delay() {
    dbm_future(region::matrix(zone), region::dimension(zone));
}

bool SymbolicState::isUnbounded() const {
    return zone != nullptr && dbm_is_unbounded(region::matrix(zone), region::dimension(zone));
}

bool SymbolicState::isCommitted() const {
    for (uint32_t p = 0; p < processCount; ++p) {
        if (locations()[p]->committed) return true;
    }
    return false;
}

bool SymbolicState::isUrgentOrCommitted() const {
    for (uint32_t p = 0; p < processCount; ++p) {
        const Location* location = locations()[p];
        if (location->committed || location->urgent) return true;
    }
    return false;
}

// Looks at where the edges' processes stand in this state, so the answer concerns the targets only
// once the moves have been made. No edges gives false.
bool SymbolicState::noLoopEntryTargets(ConstEdgeArray edges) const {
    if (edges.isEmpty()) return false;
    for (const Edge* edge : edges) {
        if (locations()[edge->process->index]->loopEntry) return false;
    }
    return true;
}

// Evaluates in process order and stops at the first invariant that fails; those after it are not
// evaluated.
bool SymbolicState::checkInvariants() {
    for (uint32_t p = 0; p < processCount; ++p) {
        Location* location = locations()[p];
        if (location->invariant && !location->invariant->evaluate(*this)) return false;
    }
    return true;
}

// Applies the invariants of all current locations, after a delay if delayFirst is set. When each
// location has its invariant as a list of clock bounds, the bounds go to the zone library in one
// call; a single location without such a list sends all of them through checkInvariants instead.
bool SymbolicState::applyInvariants(bool delayFirst) {
    // The bounds are gathered in one pass into room for the usual number of
    // them; more than that go the way of two passes below.
    constexpr uint32_t kGathered = 64;
    uint32_t gatheredClocks[kGathered];
    dbm_bound_t gatheredBounds[kGathered];
    uint32_t gathered = 0;
    for (uint32_t p = 0; p < processCount; ++p) {
        const Location* location = locations()[p];
        if (!location->hasInvariantBounds) {
            // Bounds gathered so far were only copied and the zone is still unchanged, so
            // evaluating all invariants from the start is correct.
            if (delayFirst) delay();
            return checkInvariants();
        }
        // With 60 bounds gathered, 4 more fit and 5 do not. The count is then set to 65, a mark
        // that no real gathering reaches, since exactly 64 is still allowed.
        if (location->invariantBounds.size() > kGathered - gathered) {
            gathered = kGathered + 1;
            break;
        }
        for (const auto& [clock, bound] : location->invariantBounds) {
            gatheredClocks[gathered] = clock;
            gatheredBounds[gathered++] = bound;
        }
    }
    if (gathered == 0) {
        if (delayFirst) delay();
        // The zone is not tested here, so true relies on it having been non-empty on entry.
        return true;
    }
    if (gathered <= kGathered) {
        if (delayFirst) {
            return dbm_delay_within_upper_bounds(region::matrix(zone), region::dimension(zone),
                                                 gatheredClocks, gatheredBounds, gathered);
        }
        return dbm_constrain_upper_bounds(region::matrix(zone), region::dimension(zone),
                                          gatheredClocks, gatheredBounds, gathered);
    }
    // Counts again from the first process, because the first pass broke off and the locations
    // after that point have not been checked for hasInvariantBounds.
    uint32_t count = 0;
    for (uint32_t p = 0; p < processCount; ++p) {
        const Location* location = locations()[p];
        if (!location->hasInvariantBounds) {
            if (delayFirst) delay();
            return checkInvariants();
        }
        count += static_cast<uint32_t>(location->invariantBounds.size());
    }
    if (count == 0) {
        if (delayFirst) delay();
        return true;
    }
    dbm_detail::ScratchArray<uint32_t, 64> clocks(count);
    dbm_detail::ScratchArray<dbm_bound_t, 64> bounds(count);
    uint32_t k = 0;
    for (uint32_t p = 0; p < processCount; ++p) {
        for (const auto& [clock, bound] : locations()[p]->invariantBounds) {
            clocks[k] = clock;
            bounds[k++] = bound;
        }
    }
    if (delayFirst) {
        return dbm_delay_within_upper_bounds(region::matrix(zone), region::dimension(zone),
                                             clocks.get(), bounds.get(), count);
    }
    return dbm_constrain_upper_bounds(region::matrix(zone), region::dimension(zone), clocks.get(),
                                      bounds.get(), count);
}

bool SymbolicState::findUrgentTransition() {
    // Candidates are few; room for the common case lives on the stack.
    dbm_detail::ScratchArray<uint32_t, 64> candidates(processCount);
    uint32_t candidateCount = 0;
    for (uint32_t p = 0; p < processCount; ++p) {
        Location* location = locations()[p];
        // A broadcast send needs no partner, so its guard alone decides.
        for (const base::Ref<Edge>& edge : location->urgentBroadcastSends) {
            if (edge->testGuard(*this)) return true;
        }
        if (location->urgentChannelBits.any()) candidates[candidateCount++] = p;
    }
    for (uint32_t a = 0; a < candidateCount; ++a) {
        Location* first = locations()[candidates[a]];
        // Starting at a + 1 visits each pair of processes once and never pairs a process with
        // itself.
        for (uint32_t b = a + 1; b < candidateCount; ++b) {
            Location* second = locations()[candidates[b]];
            // Skips pairs whose channel bits cannot match before any expression or guard is
            // evaluated.
            if (!first->urgentChannelBits.synchronisesWith(second->urgentChannelBits)) continue;
            for (const base::Ref<Edge>& e1 : first->urgentEdges) {
                const int32_t s1 = e1->syncExpression->evaluate(this);
                if (!e1->testGuard(*this)) continue;
                for (const base::Ref<Edge>& e2 : second->urgentEdges) {
                    const int32_t s2 = e2->syncExpression->evaluate(this);
                    // The two sides of a synchronisation have opposite values, such as 7 and -7,
                    // so it does not matter which process sends. The sum is taken in 64 bits
                    // because two 32-bit values could overflow.
                    if (static_cast<int64_t>(s1) + s2 == 0 && e2->testGuard(*this)) return true;
                }
            }
        }
    }
    return false;
}

// Locations are compared by address, so both states must refer to the same Location objects and
// have the same number of processes. Meta variables take no part.
bool SymbolicState::equalDiscrete(const SymbolicState& other) const {
    return std::memcmp(locations(), other.locations(), sizeof(Location*) * processCount) == 0 &&
           variables->equal(*other.variables);
}

bool SymbolicState::equal(const SymbolicState& other) const {
    return equalDiscrete(other) && region::equal(zone, other.zone);
}

// Without a cost function this is the zone relation. With one, a state contains another only if
// its cost is also no higher, so a larger zone with a higher cost gives 0.
uint32_t SymbolicState::relation(const SymbolicState& other) const {
    if (!equalDiscrete(other)) return 0;
    const uint32_t zones = region::relation(zone, other.zone);
    if (costFunction == nullptr) return zones;
    const int32_t mine = costFunction(this);
    const int32_t theirs = costFunction(&other);
    switch (zones) {
        case 0:
            return 0;
        case 1:
            return mine <= theirs ? 1 : 0;
        case 2:
            return theirs <= mine ? 2 : 0;
        case 3:
            // For equal zones the cost decides: 5 against 3 gives 2, 3 against 3 gives 3, and 3
            // against 5 gives 1.
            return mine > theirs ? 2 : mine == theirs ? 3 : 1;
        default:
            throw Bug("Strange result from region::relation");
    }
}

void SymbolicState::setCostFunction(CostFunction function) {
    costFunction = function;
}

SymbolicState::CostFunction SymbolicState::getCostFunction() {
    return costFunction;
}

int32_t SymbolicState::getCost() const {
    return costFunction != nullptr ? costFunction(this) : 0;
}

int32_t SymbolicState::getCostRate() {
    uint32_t sum = 0;
    for (uint32_t p = 0; p < processCount; ++p) {
        Location* location = locations()[p];
        // Summed unsigned so that an overflow wraps round instead of being undefined; negative
        // rates still add up, as -1 and 3 give 2. A location without a rate adds nothing.
        if (location->costRate) sum += static_cast<uint32_t>(location->costRate->evaluate(this));
    }
    return static_cast<int32_t>(sum);
}

void SymbolicState::pricedDelay() {
    throw Bug("Not implemented");
}

// Writes process and location names in process order, as in "( P.idle Q.busy )".
std::ostream& SymbolicState::printLocations(std::ostream& out) const {
    out << "( ";
    for (uint32_t p = 0; p < processCount; ++p) {
        out << system->processes[p]->name << "." << locations()[p]->name << " ";
    }
    return out << ")\n";
}

std::ostream& SymbolicState::debugPrint(std::ostream& out) const {
    out << "\n";
    printLocations(out);
    // A zone without any constraint beyond non-negative clocks leaves no text here.
    region::printConstraints(zone, out) << " ";
    variables->print(out, VariableInfo::ordinary()) << " ";
    metaVariables->print(out, VariableInfo::meta());
    return out << "\n";
}
