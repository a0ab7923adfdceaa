#ifndef TESSEL_PIPELINE_SINK_H
#define TESSEL_PIPELINE_SINK_H

#include "pipeline/connectable.h"

namespace pipeline {

template <typename T>
class Sink : public virtual Connectable {
  public:
    // Offers one item. An element that forwards it does so before returning
    // and returns its successor's answer (or a verdict derived from it);
    // false means the item was refused or dropped downstream.
    virtual bool put(T* item) = 0;
};

}  // namespace pipeline

#endif
