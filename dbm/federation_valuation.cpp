// Concrete valuations in a federation.

#include <stdexcept>

#include "dbm/federation.h"

// Takes the valuation from the first member only. There is a first cell to read only when the
// count is non-zero, hence the throw before it is touched.
void Federation::findValuation(double* v, uint8_t* free) const {
    if (head_->count == 0) throw std::out_of_range("Clock valuation");
    head_->first->zone.getValuation(v, free);
}

long double Federation::backwardDelay(const double* v, uint32_t n) const {
    if (n <= 1) return 0;
    // Starts in the first member that contains v; when none does, the delay is 0.
    const FederationCell* zone = head_->first;
    while (zone != endCell && !zone->zone.containsRealPoint(v)) zone = zone->next;
    if (zone == endCell) return 0;
    long double result = 0;
    // The walk only moves on while the delay grows strictly, which bounds it;
    // the cap guards against rounding keeping it alive by tiny steps.
    for (uint64_t steps = 64 * uint64_t{head_->count} + 64; steps != 0; --steps) {
        const dbm_bound_t* z = zone->zone.bounds();
        long double d = 0;
        for (uint32_t i = 1; i < n; ++i) {
            // Row 0 bounds 0 - x_i, so its constant is the negated lower bound: x_i >= 3 is held
            // as <= -3 and gives l = 3.
            const dbm_bound_t lower = z[i];
            const long double l = -static_cast<long double>(dbm_bound_constant(lower));
            long double room = static_cast<long double>(v[i]) - result - l;
            // A strict lower bound cannot be reached, so half a unit is held back: on the first
            // pass x_i > 3 with v[i] = 5 leaves 1.5, not 2.
            if (dbm_bound_is_strict(lower)) room -= 0.5L;
            if (i == 1 || room < d) d = room;
        }
        if (d <= result) return result;
        result = d;
        const FederationCell* next = endCell;
        for (const FederationCell* y = head_->first; y != endCell; y = y->next) {
            if (y == zone) continue;
            const dbm_bound_t* yb = y->zone.bounds();
            bool fits = true;
            for (uint32_t j = 2; j < n && fits; ++j) {
                const dbm_bound_t upper = yb[j * n];
                fits = upper >= dbm_bound_complement(z[j]) &&
                       static_cast<long double>(v[j]) <=
                           static_cast<long double>(dbm_bound_constant(upper)) + 0.5L;
            }
            if (fits) {
                next = y;
                break;
            }
        }
        if (next == endCell) return result;
        zone = next;
    }
    return result;
}
