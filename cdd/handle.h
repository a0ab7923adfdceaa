#ifndef TESSEL_CDD_HANDLE_H
#define TESSEL_CDD_HANDLE_H

// A counted one-word handle on a diagram: it references its diagram while it
// lives and releases it when it goes. It converts to the reference, so it can
// be passed wherever a reference is expected and compared with cdd_false.

#include <cstdint>

#include "cdd/reference.h"
#include "dbm/bound.h"

class CDDHandle {
  public:
    // The false diagram.
    CDDHandle() : ref_(cdd_false) {}
    // r must not be null.
    CDDHandle(cdd_ref_t r);  // NOLINT(google-explicit-constructor): results convert to handles
    // The diagram of a closed zone of dimension dim.
    CDDHandle(const dbm_bound_t* dbm, uint32_t dim);
    CDDHandle(const CDDHandle& other);
    ~CDDHandle();

    // The new diagram is referenced before the old one is released, so a
    // handle may be given a part of its own diagram.
    CDDHandle& operator=(const CDDHandle& other);
    CDDHandle& operator=(cdd_ref_t r);

    operator cdd_ref_t() const { return ref_; }  // NOLINT(google-explicit-constructor)
    cdd_ref_t get() const { return ref_; }
    // The complement, unreferenced.
    cdd_ref_t operator!() const { return cdd_not(ref_); }

    // Gives up the reference without releasing the diagram: it becomes an
    // unreferenced result again, and the handle holds false.
    cdd_ref_t release();

  private:
    cdd_ref_t ref_;
};

#endif
