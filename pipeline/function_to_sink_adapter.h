#ifndef TESSEL_PIPELINE_FUNCTION_TO_SINK_ADAPTER_H
#define TESSEL_PIPELINE_FUNCTION_TO_SINK_ADAPTER_H

#include <utility>

#include "pipeline/sink.h"

namespace pipeline {

// A sink that hands each item to a function object returning bool; a
// member function is bound by a lambda that captures its object.
template <typename F, typename T>
class FunctionToSinkAdapter : public Sink<T> {
  public:
    explicit FunctionToSinkAdapter(F function) : function(std::move(function)) {}

    bool put(T* item) override { return function(item); }

  private:
    F function;
};

}  // namespace pipeline

#endif
