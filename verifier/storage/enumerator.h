#ifndef TESSEL_VERIFIER_STORAGE_ENUMERATOR_H
#define TESSEL_VERIFIER_STORAGE_ENUMERATOR_H

// A counted cursor over a collection.

#include "base/object.h"

template <typename T>
class Enumerator : public base::Object {
  public:
    // Writes the next element to out; false at the end.
    virtual bool next(T& out) = 0;
};

#endif
