/*
 * Ties a reference count to the lifetime of a handle: construction takes a reference, destruction
 * drops it, and assignment exchanges one for another.
 */
#include "cdd/handle.h"

#include "cdd/node.h"
#include "cdd/package_state.h"
#include "cdd/protect.h"
#include "cdd/reference_count.h"
#include "cdd/zone_conversion.h"

CDDHandle::CDDHandle(cdd_ref_t r) : ref_(r) {
    cdd_ref(ref_);
}

CDDHandle::CDDHandle(const dbm_bound_t* dbm, uint32_t dim) : ref_(cdd_from_dbm(dbm, dim)) {
    cdd_ref(ref_);
}

CDDHandle::CDDHandle(const CDDHandle& other) : ref_(other.ref_) {
    cdd_ref(ref_);
}

CDDHandle::~CDDHandle() {
    cdd_deref(ref_);
}

CDDHandle& CDDHandle::operator=(const CDDHandle& other) {
    return *this = other.ref_;
}

CDDHandle& CDDHandle::operator=(cdd_ref_t r) {
    if (r != ref_) {
        cdd_ref(r);
        const cdd_ref_t old = ref_;
        ref_ = r;
        cdd_deref(old);
    }
    return *this;
}

// Storing false first keeps the destructor from dropping r a second time. Without an initialised
// package, or for null, r is returned with no count touched.
cdd_ref_t CDDHandle::release() {
    const cdd_ref_t r = ref_;
    ref_ = cdd_false;
    if (cdd_package.initialised && r != cdd_null) cdd_unprotect(r);
    return r;
}
