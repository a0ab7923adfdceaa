/*
 * Rebuilds a diagram from the leaves up with its boolean levels and clocks renamed. cdd_replace
 * opens a new stamp and starts the recursive replace, which caches each rebuilt node under that
 * stamp. Parts are joined with cdd_ite, cdd_and and cdd_or because renaming may change the order
 * of the levels.
 */
#include "cdd/replace.h"

#include "base/stack_room.h"
#include "cdd/apply.h"
#include "cdd/apply_internal.h"
#include "cdd/handle.h"
#include "cdd/interval.h"
#include "cdd/protect.h"
#include "cdd/reference_count.h"

namespace {

cdd_ref_t replace(cdd_ref_t r, const uint32_t* levelMap, const uint32_t* clockMap) {
    base::checkStackRoom();
    if (cdd_is_terminal(r)) return r;
    cdd_package_t& pkg = cdd_package;
    const uint32_t slot = r % static_cast<uint32_t>(pkg.renameCache.size());
    {
        const cdd_cache_entry_t& e = pkg.renameCache[slot];
        // An entry with an older stamp may come from other maps. The result may have died since it
        // was stored, so a hit revives it.
        if (e.a == r && e.tag == pkg.stamp) {
            cdd_revive(e.result);
            return e.result;
        }
    }
    const uint32_t c = cdd_complement_bit(r);
    const uint32_t level = cdd_node_level(r);
    const cdd_level_t& l = pkg.levels[level];
    CDDHandle result;
    if (l.type == cdd_level_boolean) {
        CDDHandle high(replace(cdd_node_high(r) ^ c, levelMap, clockMap));
        CDDHandle low(replace(cdd_node_low(r) ^ c, levelMap, clockMap));
        CDDHandle var(cdd_bdd_var(levelMap[level]));
        result = cdd_ite(var, high, low);
    } else {
        const uint32_t i = clockMap[l.i];
        const uint32_t j = clockMap[l.j];
        const cdd_pair_t* pairs = cdd_node_pairs(r);
        const uint32_t count = cdd_node_pair_count(r);
        // Each pair runs from the bound before it to its own: bounds 7 (<= 3) and infinity give
        // the intervals up to 3 and above 3.
        dbm_bound_t h = cdd_minus_infinity;
        for (uint32_t k = 0; k < count; ++k) {
            CDDHandle child(replace(pairs[k].child ^ c, levelMap, clockMap));
            CDDHandle interval(cdd_interval_clocks(i, j, h, pairs[k].bound));
            CDDHandle term(cdd_and(interval, child));
            result = cdd_or(result, term);
            h = pairs[k].bound;
        }
    }
    pkg.renameCache[slot] = {result, r, 0, pkg.stamp};
    return result.release();
}

}  // namespace

cdd_ref_t cdd_replace(cdd_ref_t cdd, const uint32_t* levelMap, const uint32_t* clockMap) {
    cdd_argument_guard guard(cdd);
    ++cdd_package.stamp;
    return cdd_finish(replace(cdd, levelMap, clockMap), guard);
}
