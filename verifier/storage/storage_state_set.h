#ifndef TESSEL_VERIFIER_STORAGE_STORAGE_STATE_SET_H
#define TESSEL_VERIFIER_STORAGE_STORAGE_STATE_SET_H

// States packed through the hash-consing stores: an entry keeps handles of
// its location vector (each process's location number), its variable and
// meta-variable vectors and its zone, with the trace id, the cost and the
// store flag. With reduce ("old-quellant:REDUCE", the default) the vectors
// are compressed and zones kept as minimal graphs; without it both are plain
// copies (zones without their diagonal), zones in 16-bit values where they
// fit either way.
//
// Entries are chained by a hash of their discrete part; once a discrete
// part has many zones they move into a group (discrete_group.h) that takes
// their place in the chain, where inclusion keys rule most comparisons out.
//
// In a reachability search whose extrapolation uses lower and upper
// constants ("tessel:LU_SIMULATION"), a state is covered when a stored zone
// of its part simulates its own under the constants of its locations
// (dbm/simulation.h), and replaces the entries whose zones its own
// simulates; the group keys are then keys that follow simulation. Where
// the search covers by simulation for its speed alone (the fastest trace),
// it goes over to inclusion while simulation covers no more (see
// kTrialDecisions).
//
// A new entry keeps its zone as the closed matrix it came with, until the
// matrices of newer entries need its room (matrix_queue.h): until then it is
// compared and unpacked without decoding anything, and if a larger zone
// replaces it first, as most do, it is never packed at all.
//
// The chains are not in the order of the original table, so everything that
// an order decides is decided in the order that table would give (see
// chain_order.h): the enumeration, which entry a mark goes to, which
// replaced entry's key the new one inherits, and the walk that costs make
// order-dependent.
//
// Built after the model's clock and variable tables are filled: the counts
// are taken from them. "old-quellant:SYSTEM" gives the process count and the
// location table through which stored indices become locations again; a new
// reduce setting is taken only while the set holds no entry at all.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/object.h"
#include "dbm/inclusion_keys.h"
#include "dbm/simulation.h"
#include "verifier/model/system.h"
#include "verifier/storage/abstract_state_set.h"
#include "verifier/storage/chain_order.h"
#include "verifier/storage/discrete_group.h"
#include "verifier/storage/discrete_storage.h"
#include "verifier/storage/location_lu_bounds.h"
#include "verifier/storage/matrix_queue.h"
#include "verifier/storage/zone_keys.h"
#include "verifier/storage/zone_storage.h"

class StorageStateSet : public AbstractStateSet {
  public:
    // The layout of one entry.
    struct Entry;

    // Closed matrices that the newest entries may hold: kHeldMatrices of
    // them, in at most kHeldMatrixBudget bytes. Most replaced entries go
    // soon after they came; holding small matrices for longer buys little
    // and costs the caches, as a matrix packed long after it was written
    // is read again from memory.
    static constexpr uint64_t kHeldMatrixBudget = uint64_t{3} << 20;
    static constexpr uint64_t kHeldMatrices = 512;
    static uint64_t heldMatrixBudget(uint32_t clocks);
    // Zones of one discrete part from which on they form a group.
    static constexpr uint32_t kGroupSize = 8;
    // Where covering by simulation is optional (LocationLUBounds::optional),
    // it is on trial: the first kTrialDecisions stored zones it finds
    // covering the state's or covered by it are compared by inclusion too,
    // and unless one in kWorthSimulating needed simulation, the next
    // kInclusionSpell comparisons are made by inclusion, which costs less
    // on a stored zone (no closure, no bounds to follow); then simulation
    // is tried again, as a later part of the search may need it where the
    // first did not. One trial that needed it keeps it. Both ways of
    // covering are sound, so the decisions made stand either way.
    static constexpr uint32_t kTrialDecisions = 4096;
    static constexpr uint32_t kWorthSimulating = 64;
    static constexpr uint32_t kInclusionSpell = uint32_t{1} << 18;
    // Clocks (the reference clock among them) up to which a stored zone is
    // decoded, not read in its stored form first, to tell whether a state's
    // zone simulates it.
    static constexpr uint32_t kDecodedAroundClocks = 32;
    // Clocks (the reference clock among them) from which on a group keeps
    // the finer simulation keys: a part of a model of so many clocks may
    // hold tens of thousands of zones that neither simulates, where the
    // eight keys, each summing the clocks of several processes, let
    // several through to every covering test and leave its blocks' ranges
    // wide. Models of fewer clocks keep the eight, in half the memory.
    static constexpr uint32_t kFineKeyClocks = 33;
    // Whether the groups of every model that covers by simulation keep the
    // finer keys, whatever its clocks: the whole-search tests then run
    // them on small models. For tests; off by default.
    static void keepFineKeysOnEveryModel(bool on) { fineKeysEverywhere = on; }

    StorageStateSet();
    ~StorageStateSet() override;
    // Entries, groups (their large member blocks too), held matrices and
    // stored vectors and zones all live in the set's pools and stores.
    bool freedWhole() const override { return true; }

    static StorageStateSet* create() { return new StorageStateSet; }

    void setProperty(const char* key, const void* value) override;
    // Creates the stores of the selected kinds, unless they exist.
    void initialise() override;
    bool contains(SymbolicState* state) override;
    void unpack(StateKey key, SymbolicState* state) override;
    // The third entry itself, the second's zone and what finds its
    // vectors, the first's vectors.
    void prefetch(const StateKey* keys, uint32_t count) override;
    void sweep() override;
    Enumerator<StateKey>* enumerate() override;
    uint32_t size() override { return order.size(); }
    StateSet* clone() override;

    bool isReduced() const { return reduce; }
    storage::DiscreteStorage* discreteStorage() const { return discrete.get(); }
    storage::ZoneStorage* zoneStorage() const { return zones.get(); }
    // Zones compared so far (those the keys did not rule out), and the
    // states offered to add so far.
    uint64_t zoneComparisons() const { return comparisons; }
    uint64_t offeredStates() const { return offers; }
    // Entries that hold their zone as a closed matrix, and the bytes their
    // matrices may take (heldMatrixBudget unless changed); a smaller budget
    // packs the matrices beyond it with the next entry made.
    uint32_t heldMatrices() const { return held.size(); }
    void setHeldMatrixBudget(uint64_t bytes) { held.setBudget(bytes); }

  protected:
    StateSetEntry* pack(SymbolicState* state) override;
    void freeEntry(StateSetEntry* entry) override;
    void clear() override;
    // Compared only with entries of the state's own discrete group.
    uint32_t compareForAdd(StateSetEntry* entry, SymbolicState* state) override;
    bool isCovered(StateSetEntry* entry, SymbolicState* state) override;

    // A quick hash of the discrete part: the table's key. The hash that
    // places an entry in the original table's order is computed only for an
    // enumeration.
    uint32_t hashState(const SymbolicState& state) override;
    uint32_t place(SymbolicState* state, uint32_t h, StateSetEntry*& decisive) override;
    void linkEntry(StateSetEntry* entry, uint32_t h) override;
    void unlinkEntry(StateSetEntry* entry) override;

  private:
    static inline bool fineKeysEverywhere = false;
    // An entry of a part outside a group, as a candidate: its keys are
    // unknown. A type of its own keeps its list's upkeep inlined where the
    // lists of entries to replace have theirs.
    struct Candidate {
        StateSetEntry* entry;
    };
    void createStores();
    // The group of an entry that is a member of one.
    storage::DiscreteGroup* groupOf(const StateSetEntry* entry);
    // unlinkEntry's work for a member of a group: out of line, as most
    // entries of most models are not.
    [[gnu::noinline]] void leaveGroup(StateSetEntry* entry);
    // The hash of an entry's zone (base_quick_hash_long of its bounds), as
    // it was stored with.
    uint32_t zoneHashOf(const Entry& entry) const;
    // The relation of the state's zone (its bounds) to the entry's: by
    // inclusion, or by simulation under the bounds of the state's locations
    // (followed by place and contains).
    // storedKeys, when given, are those of the entry's zone in the part's
    // group, placement.keys those of the state's.
    uint32_t zoneRelation(const Entry& entry, const dbm_bound_t* bounds,
                          const storage::ZoneKeys* storedKeys = nullptr);
    // Brings the bounds to the locations of the state being added or looked
    // up, unless done.
    void followBounds();
    // Has the bounds follow the state from its first comparison on.
    void startFollowing(const SymbolicState* state);
    // Whether a closed zone of the state's part simulates the state's zone
    // (bounds), and whether the state's zone simulates it.
    bool simulatesState(const dbm_bound_t* matrix, const dbm_bound_t* bounds);
    bool simulatedByState(const dbm_bound_t* matrix, const dbm_bound_t* bounds);
    // zoneRelation by simulation for a closed zone of the state's part.
    uint32_t compareMatrix(const dbm_bound_t* matrix, const dbm_bound_t* bounds, bool maybeAround);
    // zoneRelation by simulation. A state that an entry covers gets subset
    // whether or not its zone also simulates the entry's: without costs the
    // two answers mean the same.
    uint32_t simulationRelation(const Entry& entry, const dbm_bound_t* bounds,
                                const storage::ZoneKeys* storedKeys);
    // zoneRelation by inclusion where simulation is optional and the trial
    // found it proves no more (the keys still follow simulation, which
    // inclusion implies).
    uint32_t inclusionRelation(const Entry& entry, const dbm_bound_t* bounds,
                               const storage::ZoneKeys* storedKeys);
    // zoneRelation where simulation is optional: out of line, as most
    // searches have no trial.
    [[gnu::noinline]] uint32_t optionalRelation(const Entry& entry, const dbm_bound_t* bounds,
                                                const storage::ZoneKeys* storedKeys);
    // Counts a decision of the trial, and ends it after the last.
    void judgeSimulation(const Entry& entry, const dbm_bound_t* bounds, uint32_t relation);
    // simulationRelation where the state's zone cannot be simulated by
    // the entry's: whether the entry's is simulated by the state's.
    uint32_t simulatedByRelation(const Entry& entry, const dbm_bound_t* bounds);
    // Whether the state's zone simulates the entry's, with costs, where
    // simulationRelation told subset; storedKeys as for zoneRelation.
    bool simulatesEntry(const Entry& entry, const dbm_bound_t* bounds,
                        const storage::ZoneKeys* storedKeys);
    // The same for an entry whose zone is neither a matrix nor closed at
    // hand.
    uint32_t storedSimulatedBy(const Entry& entry, const dbm_bound_t* bounds);
    // The keys of a zone of the state's part, for the relation in use, as
    // its group keeps them; the zone that founds the group gives their base.
    bool storedKeysAtMost(const storage::ZoneKeys& a, const storage::ZoneKeys& b) const;
    storage::ZoneKeys zoneKeys(const dbm_bound_t* bounds, storage::DiscreteGroup& group,
                               bool founding = false);
    bool simulating() const { return simulation != nullptr && (!costs || depthCosts); }
    storage::KeyForm groupKeyForm() const {
        if (!simulating()) return storage::KeyForm::kInclusion;
        return fineKeys ? storage::KeyForm::kFineSimulation : storage::KeyForm::kSimulation;
    }
    // place's decision within the state's part when entries keep costs
    // and nothing is marked.
    uint32_t placeByCost(SymbolicState* state, StateSetEntry*& decisive);
    // place's walk over the candidates when its order decides something.
    uint32_t placeInChainOrder(SymbolicState* state, StateSetEntry*& decisive);
    // place's decision within the state's part, once found.
    uint32_t placeInPart(SymbolicState* state, StateSetEntry*& decisive);
    // pack's work once its entry is allocated.
    void fill(Entry& entry, SymbolicState* state);
    void sortByChain(std::vector<StateSetEntry*>& entries) const;
    void sortByChain(std::vector<Candidate>& candidates) const;
    // The state's part takes its new entry into the group pack made.
    void formGroup(StateSetEntry* entry, uint32_t h);
    // Frees a group that pack made and no link took.
    void dropNewGroup();
    // Every node of the table (entry or group), and every entry in the set.
    template <typename Visit>
    void forEachNode(Visit&& visit);
    template <typename Visit>
    void forEachEntry(Visit&& visit);
    void unlinkNode(StateSetEntry* node);
    // Frees an entry that was taken out of the table or its group.
    void dropFromSet(StateSetEntry* entry);
    void renumber();
    // Packs an entry's matrix into the zone store.
    void storeMatrix(Entry& entry);
    void prefetchPacking();

    base::Ref<System> system;
    uint32_t processCount = 0;
    uint32_t variableCount;
    uint32_t metaCount;
    uint32_t clockCount;
    // Whether the groups keep the finer simulation keys.
    bool fineKeys;
    bool reduce = true;
    // Whether entries keep the cost of their state: decided by the cost
    // function in use when the set is empty.
    bool costs = false;
    // The costs are the depths, and never fall (pipeline::KEY_DEPTH_COSTS);
    // taken only while the set holds no entry.
    bool depthCosts = false;
    std::unique_ptr<storage::DiscreteStorage> discrete;
    std::unique_ptr<storage::ZoneStorage> zones;
    // Set ("tessel:LU_SIMULATION"), states without costs are covered when a
    // stored zone of their part simulates theirs, not only when it
    // includes it; taken only while the set holds no entry.
    LocationLUBounds* simulation = nullptr;
    // kNone: simulation throughout, or kept by a trial; kRunning: on
    // trial; kInclusion: inclusion for the rest of a spell.
    enum class Trial : uint8_t { kNone, kRunning, kInclusion };
    Trial trial = Trial::kNone;
    uint32_t trialDecisions = 0;
    uint32_t simulationGains = 0;
    // Comparisons left before simulation is tried again.
    uint32_t inclusionLeft = 0;
    // The state whose bounds followBounds has still to bring (null: done),
    // and the bounds it brought, valid until the add or lookup ends (a
    // comparison on a stored form asks for them itself).
    struct LazyBounds : dbm_lazy_lu_t {
        StorageStateSet* owner;
    };
    const SymbolicState* boundsState = nullptr;
    LazyBounds lazyBounds{{nullptr, nullptr, nullptr}, nullptr};
    // How many stored zones were compared in whole with the state's zone in
    // this add or lookup (from the sixth on, against its floor).
    uint32_t stateCompares = 0;
    // Where the last comparison with the state's floor found a stored zone
    // below it.
    uint32_t floorHint = 0;

    ChainOrder order;
    storage::MatrixQueue held;
    uint64_t comparisons = 0;
    uint64_t offers = 0;

    // The stored zones of one discrete part, as findPart found them.
    struct Part {
        // The part's group, or (none) its entries in the chain as
        // candidates, their keys unknown.
        storage::DiscreteGroup* group = nullptr;
        std::vector<Candidate> candidates;
        bool found = false;
        // The link that held the part's first node in its chain.
        HashTable::Node** link = nullptr;
        // The handles of the part's vectors, once found.
        storage::DiscreteHandle locations = 0;
        storage::DiscreteHandle variables = 0;
    };
    // What place decided for the add in progress, for pack and linkEntry to
    // finish it: they run in that order, for the state place was given.
    struct Placement {
        enum Stage : uint8_t { kNone, kPlaced, kPacked };
        Stage stage = kNone;
        uint32_t hash = 0;
        Part part;
        // The keys and the hash of the state's zone, once computed.
        storage::ZoneKeys keys{};
        uint32_t zoneHash = 0;
        // The group the new entry forms with its part's entries, made by
        // pack so that linking allocates nothing.
        storage::DiscreteGroup* newGroup = nullptr;
        // Entries the state replaces, found by the walk without costs or
        // by costs, and passed entries it outdoes (depthCosts).
        std::vector<StateSetEntry*> replaced;
        std::vector<StateSetEntry*> outdone;
    };

    // The stored zones of the discrete part of a state that hashState just
    // hashed to h.
    void findPart(const SymbolicState& state, uint32_t h, Part& part);
    // Calls decide(member) for the candidates of the state's part that the
    // keys leave (all of a part without a group), until one answers true.
    template <typename Decide>
    void anyCandidate(Part& part, Decide&& decide);
    // Whether the state's part has so many zones that its new entry makes a
    // group with them.
    static bool formsGroup(const Part& part) {
        return part.group == nullptr && part.found && part.candidates.size() + 1 >= kGroupSize;
    }

    Placement placement;
    // The part looked up by contains, apart from any add.
    Part lookup;
    std::vector<StateSetEntry*> bucketNodes;
    // Room for the members of a group's path that is rebuilt, and for those
    // a sweep takes out of a group.
    std::vector<storage::GroupMember> regrouping;
    std::vector<storage::GroupEntry> sweptMembers;
    std::vector<dbm_bound_t> scratch;
    // The floor of the state's zone, and room for row 0 of a stored zone's
    // closed form.
    std::vector<dbm_bound_t> floor;
    std::vector<dbm_bound_t> storedRow;
};

#endif
