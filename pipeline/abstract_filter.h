#ifndef TESSEL_PIPELINE_ABSTRACT_FILTER_H
#define TESSEL_PIPELINE_ABSTRACT_FILTER_H

#include "pipeline/filter.h"

namespace pipeline {

// A filter with one successor, which it does not own. Nothing tests for a
// missing successor: every element is connected before its first item.
template <typename In, typename Out>
class AbstractFilter : public Filter<In, Out> {
  public:
    // Replaces any previous successor.
    void connect(Sink<Out>* successor) override { next = successor; }

  protected:
    Sink<Out>* next = nullptr;
};

}  // namespace pipeline

#endif
