#ifndef TESSEL_VERIFIER_MODEL_VALUE_PROJECTION_H
#define TESSEL_VERIFIER_MODEL_VALUE_PROJECTION_H

// What the exploration of a network's discrete part
// (verifier/filters/value_exploration.h) keeps of a state and does with
// each edge. A discrete part is then the location of every process and the
// followed variables alone; the others hold whatever the working state
// holds, which nothing the exploration evaluates reads.
//
// It covers every run of the network when:
// - the synchronisation of every edge reads followed variables only, so
//   the same transitions are enumerated;
// - every guard evaluated reads followed variables only, and the guard of
//   every edge that receives on a broadcast channel is evaluated (whether
//   such a receiver takes part changes the transition); any other guard is
//   taken as holding, which only adds transitions;
// - every update that may write a followed variable is run, and reads
//   followed variables only, its guard evaluated, so that it computes what
//   it computes in the network, errors included; an update left out writes
//   no followed variable, so leaving it out changes none;
// - likewise for the hooks run before and after every update.
// The compiler works one out from what each edge may read and write
// (Compiler::valueProjection).

#include <cstdint>
#include <vector>

struct ValueProjection {
    // The followed variables, ascending: indices into the ordinary and into
    // the meta variable table.
    std::vector<uint32_t> ordinary;
    std::vector<uint32_t> meta;

    // How an edge is taken: its guard evaluated (else taken as holding),
    // its update run (else left out).
    static constexpr uint8_t kGuardEvaluated = 1;
    static constexpr uint8_t kUpdateRun = 2;
    // By process index, then by the position of the edge's template edge
    // (Edge::index, which the edges of one select edge share).
    std::vector<std::vector<uint8_t>> edges;
    // The hooks run before and after every update.
    bool beforeUpdate = true;
    bool afterUpdate = true;
};

#endif
