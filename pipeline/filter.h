#ifndef TESSEL_PIPELINE_FILTER_H
#define TESSEL_PIPELINE_FILTER_H

#include "pipeline/generator.h"
#include "pipeline/sink.h"

namespace pipeline {

// Takes items of type In and emits items of type Out.
template <typename In, typename Out>
class Filter : public Sink<In>, public Generator<Out> {};

}  // namespace pipeline

#endif
