#ifndef TESSEL_VERIFIER_FILTERS_CONVEX_DELAY_FILTER_H
#define TESSEL_VERIFIER_FILTERS_CONVEX_DELAY_FILTER_H

// The liveness search's delay for a convex formula p: the successor is
// restricted to p, delayed where time may pass and restricted to p again,
// then to its invariants; a successor left empty is released and refused.

#include "pipeline/abstract_filter.h"
#include "verifier/model/tctl_expression.h"
#include "verifier/storage/successor_pair.h"

class ConvexDelayFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    // "old-quellant:EXPRESSION": p (counted).
    void setProperty(const char* key, const void* value) override;
    bool put(SuccessorPair* item) override;

  private:
    TCTLExpressionRef formula;
};

#endif
