#ifndef TESSEL_PIPELINE_BUFFER_H
#define TESSEL_PIPELINE_BUFFER_H

#include <cstdint>

#include "pipeline/sink.h"
#include "pipeline/source.h"

namespace pipeline {

// Holds the items put into it until they are taken out with get (the
// passed/waiting lists, the liveness search's waiting stack).
template <typename In, typename Out>
class Buffer : public Sink<In>, public Source<Out> {
  public:
    // Number of items currently held.
    virtual uint32_t size() = 0;
};

}  // namespace pipeline

#endif
