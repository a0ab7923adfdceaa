/*
 * Enumerates the transitions enabled in a symbolic state. initialise flattens the System's edges
 * into per-location ranges and cuts one pool into a sender and a receiver segment per channel, so
 * it has to run after setProperty and before the first put. put scans the current location of each
 * process, emits edges without synchronisation at once and collects the others in their segments.
 * A second pass prunes the segments by guard and has pairBinary or pairBroadcast emit the
 * combinations through the shared edge buffer.
 */
#include "verifier/filters/transition_filter.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "pipeline/property_keys.h"
#include "verifier/model/bug.h"
#include "verifier/model/channel_info.h"
#include "verifier/model/edge.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"

void TransitionFilter::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
    }
}

bool TransitionFilter::acceptSync(int32_t) {
    return true;
}

void TransitionFilter::initialise() {
    edgePool.clear();
    senders.clear();
    receivers.clear();
    edgeBuffer.clear();
    groupTable.clear();
    groupCount.clear();
    outgoing.clear();
    // Where each location's edges begin (one entry more than there are
    // locations).
    std::vector<uint32_t> outgoingStart(system->locations.size() + 1, 0);
    for (const base::Ref<Process>& process : system->processes) {
        for (Location* location : process->locations) {
            outgoingStart[static_cast<uint32_t>(location->globalIndex) + 1] =
                static_cast<uint32_t>(process->outgoing[location->number].size());
        }
    }
    // Turns counts into offsets: for locations with 2, 0 and 3 edges the array goes from 0,2,0,3
    // to 0,2,2,5, so location g owns the slots from entry g up to entry g + 1.
    for (std::size_t g = 1; g < outgoingStart.size(); ++g) outgoingStart[g] += outgoingStart[g - 1];
    outgoing.resize(outgoingStart.back());
    for (const base::Ref<Process>& process : system->processes) {
        for (Location* location : process->locations) {
            Outgoing* slot = outgoing.data() + outgoingStart[location->globalIndex];
            for (const base::Ref<Edge>& edge : process->outgoing[location->number]) {
                // An edge without a synchronisation counts as constant with value 0. Only a
                // state-independent expression is evaluated here, which is why a null state will
                // do.
                const bool constant =
                    !edge->syncExpression || edge->syncExpression->isStateIndependent();
                *slot++ = {
                    edge.get(), nullptr,
                    edge->syncExpression && constant ? edge->syncExpression->evaluate(nullptr) : 0,
                    constant, false};
            }
        }
    }
    processCount = static_cast<uint32_t>(system->processes.size());
    channelCount = ChannelInfo::size();
    maxReceiversPerLocation = 0;

    // Per channel (index = id), the most edges of one location of each
    // process that may send or receive on it, summed over the processes.
    std::vector<uint64_t> sendCapacity(channelCount + 1, 0);
    std::vector<uint64_t> receiveCapacity(channelCount + 1, 0);
    std::vector<uint32_t> sendMax(channelCount + 1);
    std::vector<uint32_t> receiveMax(channelCount + 1);
    std::vector<uint32_t> sends(channelCount + 1);
    std::vector<uint32_t> receives(channelCount + 1);
    for (const base::Ref<Process>& process : system->processes) {
        std::fill(sendMax.begin(), sendMax.end(), 0);
        std::fill(receiveMax.begin(), receiveMax.end(), 0);
        for (const Process::EdgeList& leaving : process->outgoing) {
            std::fill(sends.begin(), sends.end(), 0);
            std::fill(receives.begin(), receives.end(), 0);
            for (const base::Ref<Edge>& edge : leaving) {
                for (int32_t id : edge->channelIds) {
                    // Widened before abs, since the absolute value of the smallest int32_t does
                    // not fit in 32 bits.
                    const int64_t channel = std::abs(static_cast<int64_t>(id));
                    if (id == 0 || channel > channelCount) {
                        throw Bug("Channel id of an edge outside the channel table");
                    }
                    (id > 0 ? sends : receives)[channel]++;
                }
            }
            for (uint32_t k = 1; k <= channelCount; ++k) {
                // With 2 senders on a channel in one location and 3 in another, the process
                // reserves 3 slots: it is in one location at a time, so the two sets are not
                // collected together.
                sendMax[k] = std::max(sendMax[k], sends[k]);
                receiveMax[k] = std::max(receiveMax[k], receives[k]);
                maxReceiversPerLocation = std::max(maxReceiversPerLocation, receiveMax[k]);
            }
        }
        for (uint32_t k = 1; k <= channelCount; ++k) {
            sendCapacity[k] += sendMax[k];
            receiveCapacity[k] += receiveMax[k];
        }
    }

    uint64_t total = 0;
    for (uint32_t k = 1; k <= channelCount; ++k) total += sendCapacity[k] + receiveCapacity[k];
    // The segments keep raw pointers into this pool, so it must not be resized once they are cut.
    edgePool.assign(total, nullptr);
    Edge** slot = edgePool.data();
    senders.resize(channelCount);
    for (uint32_t i = 0; i < channelCount; ++i) {
        senders[i] = Segment{slot, slot, slot + sendCapacity[i + 1]};
        slot += sendCapacity[i + 1];
    }
    receivers.resize(channelCount);
    for (uint32_t i = 0; i < channelCount; ++i) {
        receivers[i] = Segment{slot, slot, slot + receiveCapacity[i + 1]};
        slot += receiveCapacity[i + 1];
    }
    // Where acceptSync is this class's own, which accepts every value, a
    // constant synchronisation decides at once what the scan does with the
    // edge.
    if (typeid(*this) == typeid(TransitionFilter)) {
        for (Outgoing& out : outgoing) {
            if (!out.syncIsConstant) continue;
            if (out.sync == 0) {
                out.internal = true;
            } else if (out.edge->channelIds.count(out.sync) != 0) {
                const auto channel =
                    static_cast<uint32_t>(std::abs(static_cast<int64_t>(out.sync)));
                // This keeps the address of a vector element, so senders and receivers must have
                // their final size by now. A constant outside the edge's channel set gets no
                // segment and takes the general path in put.
                out.segment = &(out.sync < 0 ? receivers : senders)[channel - 1];
            }
        }
    }
    leaving.resize(system->locations.size());
    for (std::size_t g = 0; g < leaving.size(); ++g) {
        leaving[g] = {outgoing.data() + outgoingStart[g], outgoing.data() + outgoingStart[g + 1]};
    }
    noneCommitted = true;
    for (uint32_t g = 0; g < system->locations.size(); ++g) {
        if (system->locations.at(g)->committed) noneCommitted = false;
    }
    broadcast.resize(channelCount);
    for (uint32_t i = 0; i < channelCount; ++i) broadcast[i] = ChannelInfo::at(i).broadcast ? 1 : 0;
    // Room for one edge per process and the terminating null; at least 3 because put clears
    // entries 1 and 2 even with a single process.
    edgeBuffer.assign(std::max<uint32_t>(processCount + 1, 3), nullptr);
    groupTable.assign(static_cast<std::size_t>(processCount) * maxReceiversPerLocation, nullptr);
    groupCount.assign(processCount, 0);
}

// Adds an edge collected by the scan. The limit check keeps a full segment from running into the
// next one, as all segments lie back to back in one pool.
void TransitionFilter::append(Segment& segment, Edge* edge) {
    if (segment.end == segment.limit) {
        throw Bug("Synchronisation value outside the channel set of its edge");
    }
    *segment.end++ = edge;
}

// A slot is tested again after a replacement, because the edge moved in has not been tested yet:
// with a, b, c and only a failing, c moves to the front and the result is c, b.
void TransitionFilter::prune(Segment& segment, SymbolicState& state) {
    Edge** slot = segment.start;
    while (slot != segment.end) {
        if ((*slot)->testGuard(state)) {
            ++slot;
        } else {
            *slot = *--segment.end;
        }
    }
}

// The pair lives only for this call and the receiver's answer is ignored, so a false does not stop
// the enumeration.
void TransitionFilter::emit(SymbolicState* state) {
    SuccessorPair item(state, ConstEdgeArray(edgeBuffer.data()));
    next->put(&item);
}

bool TransitionFilter::put(SymbolicState* state) {
    try {
        for (uint32_t i = 0; i < channelCount; ++i) {
            senders[i].end = senders[i].start;
            receivers[i].end = receivers[i].start;
        }
        edgeBuffer[1] = nullptr;
        edgeBuffer[2] = nullptr;
        const bool committed = !noneCommitted && state->isCommitted();

        // Locals: the emissions below are calls the compiler cannot see
        // into, which would make it reload members.
        Location* const* locations = state->locations();
        const Range* ranges = leaving.data();
        const uint32_t processes = processCount;
        for (uint32_t p = 0; p < processes; ++p) {
            Location* location = locations[p];
            const Range range = ranges[location->globalIndex];
            for (const Outgoing* out = range.first; out != range.last; ++out) {
                Edge* edge = out->edge;
                if (out->segment != nullptr) {
                    append(*out->segment, edge);
                    continue;
                }
                if (!out->internal) {
                    const int32_t sync =
                        out->syncIsConstant ? out->sync : edge->syncExpression->evaluate(state);
                    // In a derived filter this hook also sees 0, for edges without
                    // synchronisation.
                    if (!acceptSync(sync)) continue;
                    if (sync != 0) {
                        const int64_t channel = std::abs(static_cast<int64_t>(sync));
                        if (channel > channelCount) {
                            throw Bug("Synchronisation value outside the channel table");
                        }
                        append(sync < 0 ? receivers[channel - 1] : senders[channel - 1], edge);
                        continue;
                    }
                }
                // In a committed state a lone edge must leave a committed location; for
                // synchronisations the pairing methods require at least one committed participant.
                if (committed && !location->committed) continue;
                if (edge->testGuard(*state)) {
                    edgeBuffer[0] = edge;
                    edgeBuffer[1] = nullptr;
                    emit(state);
                }
            }
        }

        for (uint32_t i = 0; i < channelCount; ++i) {
            Segment& out = senders[i];
            Segment& in = receivers[i];
            const bool toAll = broadcast[i] != 0;
            // Skips the channel before its guards are evaluated. A broadcast send needs no
            // receiver, a binary one does.
            if (out.start == out.end || (in.start == in.end && !toAll)) continue;
            prune(out, *state);
            if (out.start == out.end) continue;
            prune(in, *state);
            if (toAll) {
                pairBroadcast(state, out, in, committed);
            } else {
                if (in.start == in.end) continue;
                pairBinary(state, out, in, committed);
            }
            edgeBuffer[2] = nullptr;
        }
    } catch (...) {
        SymbolicState::release(state);
        throw;
    }
    // The end marker is put outside the try block: it hands the state over, so the handler above
    // must not release the state if this call throws.
    edgeBuffer[0] = nullptr;
    SuccessorPair end(state, ConstEdgeArray(edgeBuffer.data()));
    return next->put(&end);
}

void TransitionFilter::pairBinary(SymbolicState* state, const Segment& out, const Segment& in,
                                  bool committed) {
    Location* const* locations = state->locations();
    for (Edge** s = out.start; s != out.end; ++s) {
        const int32_t sender = (*s)->process->index;
        for (Edge** r = in.start; r != in.end; ++r) {
            const int32_t receiver = (*r)->process->index;
            if (receiver == sender) continue;
            if (committed && !locations[sender]->committed && !locations[receiver]->committed) {
                continue;
            }
            edgeBuffer[0] = *s;
            edgeBuffer[1] = *r;
            edgeBuffer[2] = nullptr;
            emit(state);
        }
    }
}

void TransitionFilter::pairBroadcast(SymbolicState* state, const Segment& out, const Segment& in,
                                     bool committed) {
    Location* const* locations = state->locations();
    for (Edge** s = out.start; s != out.end; ++s) {
        const int32_t sender = (*s)->process->index;
        std::fill(groupCount.begin(), groupCount.end(), 0);
        bool participantsCommitted = locations[sender]->committed;
        for (Edge** r = in.start; r != in.end; ++r) {
            const int32_t receiver = (*r)->process->index;
            if (receiver == sender) continue;
            uint32_t& count = groupCount[receiver];
            // append only bounds the total over all processes, so a single process could still
            // overfill its row; this stops it from spilling into the next one.
            if (count == maxReceiversPerLocation) {
                throw Bug("Synchronisation value outside the channel set of its edge");
            }
            groupTable[static_cast<std::size_t>(receiver) * maxReceiversPerLocation + count++] = *r;
            participantsCommitted = participantsCommitted || locations[receiver]->committed;
        }
        // One test covers all combinations: each contains an edge of every process that has
        // receivers here, and the receivers of one process all leave its current location.
        if (committed && !participantsCommitted) continue;

        // With no receivers the product stays 1 and the sender is emitted alone.
        uint64_t combinations = 1;
        for (uint32_t q = 0; q < processCount; ++q) {
            if (groupCount[q] > 0) combinations *= groupCount[q];
        }
        // Reads c as a mixed-radix number with one digit per process that has receivers. With 2
        // and 3 receivers there are 6 combinations; c = 3 gives 3 % 2 = 1, then 3 / 2 = 1 and 1 %
        // 3 = 1, so the second receiver of both.
        for (uint64_t c = 0; c < combinations; ++c) {
            edgeBuffer[0] = *s;
            uint32_t position = 1;
            uint64_t rest = c;
            for (uint32_t q = 0; q < processCount; ++q) {
                const uint32_t n = groupCount[q];
                if (n == 0) continue;
                edgeBuffer[position++] =
                    groupTable[static_cast<std::size_t>(q) * maxReceiversPerLocation + rest % n];
                rest /= n;
            }
            // The position is at most processCount, since the sender's own process adds no
            // receiver, so the null still fits.
            edgeBuffer[position] = nullptr;
            emit(state);
        }
    }
}
