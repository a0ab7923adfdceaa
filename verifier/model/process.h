#ifndef TESSEL_VERIFIER_MODEL_PROCESS_H
#define TESSEL_VERIFIER_MODEL_PROCESS_H

// One process of the compiled network: its locations by number (they live in
// the System's LocationTable), its initial location, its edges, and per
// location the edges that leave and enter it.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "verifier/model/model_element.h"

class Edge;
class Location;

class Process : public base::Object, public ModelElement {
  public:
    using EdgeList = std::vector<base::Ref<Edge>>;

    Process(int32_t locationCount, std::string name);
    ~Process() override;

    void setLocation(int32_t number, Location* location) { locations[number] = location; }
    void setEdges(const std::vector<base::Ref<Edge>>& all);
    EdgeList& getEdges() { return edges; }
    const EdgeList& getEdges() const { return edges; }
    void addOutgoingEdge(int32_t number, Edge* edge);
    void addIncomingEdge(int32_t number, Edge* edge);

    // Once, after the locations, edges and initial location are set: records
    // the process in its edges, files the edges by location, sets the
    // locations' channel bits and urgent edge lists, and marks loop entries.
    void finalise();
    // Depth-first search from location `number` over the outgoing edges;
    // marks: 0 unseen, 1 on the current path, 2 done. A location reached by
    // an edge while on the path is a loop entry.
    void markLoopEntries(int32_t number, std::vector<int32_t>& marks);

    // Locations, then edges, then the process itself.
    void accept(ModelVisitor& visitor) override;
    std::ostream& print(std::ostream& out) const;

    Location* initial = nullptr;
    std::vector<Location*> locations;
    std::vector<EdgeList> outgoing;
    std::vector<EdgeList> incoming;
    EdgeList edges;
    // Position in the System; -1 until added.
    int32_t index = -1;
    std::string name;
    std::string templateName;
    // (parameter name, argument text), in parameter order.
    std::vector<std::pair<std::string, std::string>> parameters;
    int32_t priority = 0;
};

#endif
