#ifndef TESSEL_VERIFIER_MODEL_INCREMENT_META_H
#define TESSEL_VERIFIER_MODEL_INCREMENT_META_H

// Counts a meta variable up by one (the hidden "#depth" counter that runs
// after every transition). Works on any public state, through its meta
// array, and wraps instead of overflowing.

#include <cstdint>
#include <utility>

#include "verifier/model/expression.h"

class IncrementMeta : public Expression {
  public:
    explicit IncrementMeta(int32_t metaIndex) : metaIndex(metaIndex) {}

    // Visits nothing.
    void accept(ExpressionVisitor&) override {}
    // Adds one to the meta variable; always 0.
    int32_t evaluate(PublicState* state) override;
    std::pair<int32_t, int32_t> zeroPair() const { return {0, 0}; }

    int32_t getMetaIndex() const { return metaIndex; }

  private:
    int32_t metaIndex;
};

#endif
