/*
 * Evens out the members of a set by padding their segments. A pass is started first, then a
 * member, then its segments are closed in rising slot order. Each closing opens the next segment
 * behind the padding.
 */
#include "verifier/compiler/member_widths.h"

#include "verifier/model/bug.h"

void MemberWidths::startPass() {
    ++pass;
    grew = false;
    member = nullptr;
}

void MemberWidths::startMember(const void* set, uint32_t start) {
    member = &sets[set];
    firstOfSet = member->pass != pass;
    member->pass = pass;
    segment = 0;
    segmentStart = start;
}

uint32_t MemberWidths::endSegment(uint32_t end) {
    if (member == nullptr || end < segmentStart) throw Bug("Member segment out of order");
    if (segment == member->widths.size()) member->widths.push_back(0);
    uint32_t& widest = member->widths[segment++];
    const uint32_t length = end - segmentStart;
    uint32_t padding = 0;
    // With a widest of 5, a length of 3 gets 2 slots of padding, while 7 raises the widest to 7
    // and gets none.
    if (length > widest) {
        // The members laid out before this one are too narrow here.
        if (!firstOfSet) grew = true;
        widest = length;
    } else {
        padding = widest - length;
    }
    segmentStart = end + padding;
    return padding;
}

uint64_t MemberWidths::width() const {
    if (member == nullptr) throw Bug("No member is being laid out");
    uint64_t total = 0;
    for (uint32_t width : member->widths) total += width;
    return total;
}
