#ifndef TESSEL_VERIFIER_MODEL_MODEL_ELEMENT_H
#define TESSEL_VERIFIER_MODEL_MODEL_ELEMENT_H

// An element of the compiled network (system, process, location, edge) that
// a ModelVisitor can walk.

#include "verifier/model/model_visitor.h"

class ModelElement {
  public:
    virtual ~ModelElement() = default;
    virtual void accept(ModelVisitor& visitor) = 0;
};

#endif
