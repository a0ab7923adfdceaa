#ifndef TESSEL_VERIFIER_MODEL_LOCATION_H
#define TESSEL_VERIFIER_MODEL_LOCATION_H

// One location of one process of the compiled network. Locations live by
// value in their System's LocationTable and never move, so their addresses
// identify them in states, edges and processes. Process::finalise fills the
// channel bits, the urgent edge lists and the loop-entry flag.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "dbm/bound.h"
#include "verifier/model/channel_bits.h"
#include "verifier/model/expression.h"
#include "verifier/model/model_element.h"
#include "verifier/model/tctl_expression.h"

class Edge;

class Location : public ModelElement {
  public:
    Location(int32_t globalIndex, int32_t processIndex, int32_t number, std::string name,
             bool committed, bool urgent);
    // Copies share the edges and formulas.
    Location(const Location&);
    Location& operator=(const Location&);
    ~Location() override;

    void setInvariant(TCTLExpressionRef invariant, std::string text);
    void setCostRate(ExpressionRef rate);
    // Both bit sets cleared and sized for the channel table as it is now.
    void resetChannelBits();
    // Works out invariantBounds from the invariant and the clock table as it
    // is now.
    void findInvariantBounds();

    void accept(ModelVisitor& visitor) override;
    // "{ " invariant text "}" and a line end
    std::ostream& print(std::ostream& out) const;

    // Position in the LocationTable.
    int32_t globalIndex;
    // Number within its process (the index into Process::locations).
    int32_t number;
    bool committed;
    bool urgent;
    // An edge of the depth-first search from the initial location closes a
    // cycle here.
    bool loopEntry = false;
    std::string name;
    // Non-broadcast channels the outgoing edges may receive or send on, and
    // the urgent ones among them.
    ChannelBits channelBits;
    ChannelBits urgentChannelBits;
    // Outgoing edges on an urgent and no broadcast channel, in edge order.
    std::vector<base::Ref<Edge>> urgentEdges;
    // Outgoing edges sending only, on channels including an urgent and a
    // broadcast one.
    std::vector<base::Ref<Edge>> urgentBroadcastSends;
    ExpressionRef costRate;
    TCTLExpressionRef invariant;
    std::string invariantText;
    // The invariant as constant upper bounds of single clocks, in its order:
    // (clock, encoded bound) pairs. Set by Process::finalise when the
    // invariant is nothing else (no invariant at all is no bound); otherwise
    // hasInvariantBounds is false.
    std::vector<std::pair<uint32_t, dbm_bound_t>> invariantBounds;
    bool hasInvariantBounds = false;
    int32_t processIndex;
};

#endif
