#ifndef TESSEL_VERIFIER_FILTERS_TRANSITION_FILTER_H
#define TESSEL_VERIFIER_FILTERS_TRANSITION_FILTER_H

// First stage of successor generation: takes a state and emits every
// transition enabled in it as a (state, edges) pair, then the end marker, a
// pair with an empty edge array.
//
// Order: first every single edge without synchronisation (process by
// process, edge by edge), then the synchronisations channel by channel in
// ascending id: binary pairs sender-major, broadcast sends with one receiver
// of each other process that can receive, the lowest process varying
// fastest. Disabled senders and receivers are pruned by moving the last of
// their segment into their slot, so the emitted order is the pruned order.
//
// Ownership: every pair before the end marker lends the state (valid until
// the end marker has been put) and points at one reusable edge buffer; a
// receiver that keeps the edges interns them, one that keeps or changes the
// state copies it. The end marker hands the state over. When anything
// throws before the end marker, the state is released here.
//
// Sizes are fixed by initialise from the channel sets of the edges, so put
// allocates nothing; a synchronisation value outside its edge's set (which
// could overrun those sizes) raises Bug.

#include <cstdint>
#include <vector>

#include "base/object.h"
#include "pipeline/abstract_filter.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/storage/successor_pair.h"

class Edge;

class TransitionFilter : public pipeline::AbstractFilter<SymbolicState, SuccessorPair> {
  public:
    static TransitionFilter* create() { return new TransitionFilter(); }

    // Sizes the tables for the System last set; again after a new System.
    void initialise() override;
    // "old-quellant:SYSTEM": the compiled System (counted).
    void setProperty(const char* key, const void* value) override;
    // The result of the end marker's put.
    bool put(SymbolicState* state) override;

    // Hook for derived filters: an edge whose synchronisation value this
    // refuses is ignored for the state. Accepts everything.
    virtual bool acceptSync(int32_t sync);

  private:
    struct Segment {
        Edge** start;
        Edge** end;
        Edge** limit;
    };

    // One outgoing edge as the scan meets it: a synchronisation that depends
    // on no state is evaluated once, here. Where every value is accepted, a
    // constant value in the edge's channel set names the segment that
    // collects the edge, and `internal` marks a constant 0.
    struct Outgoing {
        Edge* edge;
        Segment* segment;
        int32_t sync;
        bool syncIsConstant;
        bool internal;
    };

    void append(Segment& segment, Edge* edge);
    // Drops the edges whose guard fails on the state, moving the last edge
    // of the segment into each freed slot.
    static void prune(Segment& segment, SymbolicState& state);
    void emit(SymbolicState* state);
    void pairBinary(SymbolicState* state, const Segment& senders, const Segment& receivers,
                    bool committed);
    void pairBroadcast(SymbolicState* state, const Segment& senders, const Segment& receivers,
                       bool committed);

    base::Ref<System> system;
    // The outgoing edges of every location in list order, the locations by
    // global index one after another; leaving[g] is location g's range of
    // them.
    struct Range {
        const Outgoing* first;
        const Outgoing* last;
    };
    std::vector<Outgoing> outgoing;
    std::vector<Range> leaving;
    uint32_t processCount = 0;
    uint32_t channelCount = 0;
    uint32_t maxReceiversPerLocation = 0;
    // No location of the System is committed, so no state is.
    bool noneCommitted = false;
    // Per channel index: a broadcast channel.
    std::vector<uint8_t> broadcast;
    // All sender segments (channel 1 first), then all receiver segments.
    std::vector<Edge*> edgePool;
    std::vector<Segment> senders;
    std::vector<Segment> receivers;
    // The edge array of the transition being emitted, null-terminated.
    std::vector<Edge*> edgeBuffer;
    // Receivers of one broadcast send grouped by process: processCount rows
    // of maxReceiversPerLocation slots, and each row's count.
    std::vector<Edge*> groupTable;
    std::vector<uint32_t> groupCount;
};

#endif
