#ifndef TESSEL_PIPELINE_SOURCE_H
#define TESSEL_PIPELINE_SOURCE_H

#include "pipeline/connectable.h"

namespace pipeline {

template <typename T>
class Source : public virtual Connectable {
  public:
    // Stores the next item into *out and returns true, or returns false
    // when there is none.
    virtual bool get(T* out) = 0;
};

}  // namespace pipeline

#endif
