/*
 * Holds one process and derives its lookup data. Locations, edges and the initial location are
 * stored first; finalise then goes over the edges once to file them by source and target and to
 * collect channel data on the source locations. Last, a depth-first search over the filed outgoing
 * edges marks where cycles close, so it depends on that filing being done.
 */
#include "verifier/model/process.h"

#include <cstdlib>
#include <ostream>

#include "verifier/model/channel_info.h"
#include "verifier/model/edge.h"
#include "verifier/model/location.h"

// Locations start as null; each must be set before finalise, accept or print, which dereference
// them all.
Process::Process(int32_t locationCount, std::string name)
    : locations(static_cast<std::size_t>(locationCount), nullptr),
      outgoing(static_cast<std::size_t>(locationCount)),
      incoming(static_cast<std::size_t>(locationCount)),
      name(std::move(name)) {}

Process::~Process() = default;

// Each edge also learns its index in this process's list.
void Process::setEdges(const std::vector<base::Ref<Edge>>& all) {
    edges = all;
    for (size_t k = 0; k < edges.size(); ++k) edges[k]->position = static_cast<int32_t>(k);
}

void Process::addOutgoingEdge(int32_t number, Edge* edge) {
    outgoing[number].emplace_back(edge);
}

void Process::addIncomingEdge(int32_t number, Edge* edge) {
    incoming[number].emplace_back(edge);
}

void Process::finalise() {
    // This pass must finish before the edges are read, since a later reset would wipe bits they
    // had set.
    for (Location* location : locations) {
        location->resetChannelBits();
        location->findInvariantBounds();
    }
    for (const base::Ref<Edge>& handle : edges) {
        Edge* edge = handle.get();
        edge->setProcess(this);
        addOutgoingEdge(edge->source->number, edge);
        addIncomingEdge(edge->target->number, edge);

        bool urgent = false;
        bool broadcast = false;
        Location* source = edge->source;
        // Ids are signed and count from 1: -3 sets receive bit 2 and 3 sets send bit 2. Broadcast
        // channels count for the two flags but set no bits.
        for (int32_t id : edge->channelIds) {
            const ChannelEntry& channel = ChannelInfo::ofId(id);
            urgent = urgent || channel.urgent;
            broadcast = broadcast || channel.broadcast;
            if (channel.broadcast) continue;
            const auto bit = static_cast<uint32_t>(std::abs(id) - 1);
            if (id < 0) {
                source->channelBits.setReceive(bit);
                if (channel.urgent) source->urgentChannelBits.setReceive(bit);
            } else {
                source->channelBits.setSend(bit);
                if (channel.urgent) source->urgentChannelBits.setSend(bit);
            }
        }
        // The flags cover all channels of the edge, whatever their order, so an edge enters at
        // most one of the two lists, and none without an urgent channel.
        if (urgent && !broadcast) source->urgentEdges.emplace_back(edge);
        if (urgent && broadcast && !edge->channelIds.empty() && *edge->channelIds.begin() > 0) {
            source->urgentBroadcastSends.emplace_back(edge);
        }
    }
    if (initial != nullptr) {
        std::vector<int32_t> marks(locations.size(), 0);
        markLoopEntries(initial->number, marks);
    }
}

// With edges 0 to 1, 1 to 2 and 2 to 1, the last one finds location 1 still marked 1 and makes it
// a loop entry. A self-loop does the same for its own location, while an edge to a location marked
// 2 closes no cycle.
void Process::markLoopEntries(int32_t number, std::vector<int32_t>& marks) {
    // The search keeps its own stack of (location, next outgoing edge), so
    // processes with long paths cannot exhaust the call stack.
    std::vector<std::pair<int32_t, std::size_t>> path;
    marks[number] = 1;
    path.emplace_back(number, 0);
    while (!path.empty()) {
        auto& [current, next] = path.back();
        const EdgeList& leaving = outgoing[current];
        if (next == leaving.size()) {
            marks[current] = 2;
            path.pop_back();
            continue;
        }
        // next must advance before the push below: emplace_back may move the path's storage, after
        // which current and next no longer refer to anything valid.
        Location* target = leaving[next++]->target;
        const int32_t t = target->number;
        if (marks[t] == 0) {
            marks[t] = 1;
            path.emplace_back(t, 0);
        } else if (marks[t] == 1) {
            target->loopEntry = true;
        }
    }
}

void Process::accept(ModelVisitor& visitor) {
    for (Location* location : locations) location->accept(visitor);
    for (const base::Ref<Edge>& edge : edges) edge->accept(visitor);
    visitor.visitProcess(this);
}

std::ostream& Process::print(std::ostream& out) const {
    out << "Process: " << name << "\n"
        << "  Process with " << locations.size() << " states.\n";
    out << "States:\n";
    for (const Location* location : locations) {
        // Plus signs around the name mark a loop entry.
        if (location->loopEntry) {
            out << "  +" << location->name << "+ ";
        } else {
            out << "  " << location->name << " ";
        }
        location->print(out);
        out << "\n";
    }
    out << "Edges: \n";
    for (const base::Ref<Edge>& edge : edges) {
        out << "  ";
        edge->printDebug(out, 0) << "\n";
    }
    return out << "\n";
}
