#include "dbm/relation.h"

// Both tests skip entry 0 and the last entry, which are diagonal, and look at
// eight entries at a time so that the comparisons vectorise; the answer is the
// same as stopping at the first deciding entry.

bool dbm_is_subset(const dbm_bound_t* a, const dbm_bound_t* b, uint32_t n) {
    if (n <= 1 || a == b) return true;
    const uint32_t end = n * n - 1;
    uint32_t k = 1;
    for (; k + 8 <= end; k += 8) {
        bool looser = false;
        for (uint32_t t = 0; t < 8; ++t) looser |= a[k + t] > b[k + t];
        if (looser) return false;
    }
    for (; k < end; ++k) {
        if (a[k] > b[k]) return false;
    }
    return true;
}

dbm_relation_t dbm_relation(const dbm_bound_t* a, const dbm_bound_t* b, uint32_t n) {
    if (n <= 1 || a == b) return dbm_relation_equal;
    const uint32_t end = n * n - 1;
    bool looser = false;   // a has a larger entry somewhere: a is not inside b
    bool tighter = false;  // a has a smaller entry somewhere: b is not inside a
    uint32_t k = 1;
    for (; k + 8 <= end; k += 8) {
        for (uint32_t t = 0; t < 8; ++t) {
            looser |= a[k + t] > b[k + t];
            tighter |= a[k + t] < b[k + t];
        }
        if (looser && tighter) return dbm_relation_different;
    }
    for (; k < end; ++k) {
        looser |= a[k] > b[k];
        tighter |= a[k] < b[k];
    }
    if (looser && tighter) return dbm_relation_different;
    if (looser) return dbm_relation_superset;
    if (tighter) return dbm_relation_subset;
    return dbm_relation_equal;
}

const char* dbm_relation_name(dbm_relation_t relation) {
    switch (relation) {
        case dbm_relation_different: return "Different";
        case dbm_relation_superset: return "Superset";
        case dbm_relation_subset: return "Subset";
        case dbm_relation_equal: return "Equal";
        default: return "Error";
    }
}
