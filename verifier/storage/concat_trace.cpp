/*
 * Plays two traces back to back by forwarding to the part being read, which starts as the first
 * and turns null once the second ends.
 */
#include "verifier/storage/concat_trace.h"

#include <utility>

// active copies this->first because the parameter of that name has already been moved from.
ConcatTrace::ConcatTrace(TraceRef first, TraceRef second)
    : first(std::move(first)), second(std::move(second)), active(this->first) {}

TraceRef ConcatTrace::concat(const TraceRef& first, const TraceRef& second) {
    if (first->size() == 0) return second;
    if (second->size() == 0) return first;
    return TraceRef(new ConcatTrace(first, second));
}

void ConcatTrace::reset() {
    first->reset();
    second->reset();
    active = first;
}

void ConcatTrace::next() {
    if (!active) return;
    active->next();
    if (active->atEnd()) {
        if (active.get() == first.get()) {
            active = second;
        } else {
            active = nullptr;
        }
    }
}
