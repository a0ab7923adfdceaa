#ifndef TESSEL_VERIFIER_COMPILER_MEMBER_WIDTHS_H
#define TESSEL_VERIFIER_COMPILER_MEMBER_WIDTHS_H

// The widths the members of process sets are laid out with.
//
// The scope tree holds a process set once, so a name of a member lies at the
// same distance from the member's first slot in every member, and a member
// is found at a fixed distance from the one before it. The slots a member
// takes are not always the same, though: code compiled for it takes slots
// for call results and temporaries, and a quantifier or select over a range
// that depends on the member's parameters makes more call sites in one
// member than in another. So a member's slots are cut into segments at
// fixed points (before and after each of its declarations, after its
// edges), and every segment is padded to the widest it is in any member of
// its set.
//
// The widest is known only once every member has been compiled. A member
// wider somewhere than one compiled before it in the same compilation
// outgrows the layout; the network is then compiled again, from nothing,
// with the widths measured so far, which only grow. A set whose members all
// agree is never padded, so its layout is the one its members take alone.

#include <cstdint>
#include <map>
#include <vector>

class MemberWidths {
  public:
    // A new compilation of the network; the widths measured stay.
    void startPass();
    // The first slot of a member of the set (keyed by its instance record).
    void startMember(const void* set, uint32_t start);
    // The member's next segment ends at slot `end`: the slots of padding that
    // bring it to the widest the segment has been. The segment after it
    // starts behind that padding.
    uint32_t endSegment(uint32_t end);
    // The slots of a member of the set being laid out, as wide as the
    // widest so far.
    uint64_t width() const;
    // A member of this compilation outgrew one laid out before it.
    bool outgrown() const { return grew; }

  private:
    struct Set {
        std::vector<uint32_t> widths;
        // The compilation that laid out a member of this set last.
        uint32_t pass = 0;
    };

    std::map<const void*, Set> sets;
    uint32_t pass = 0;
    bool grew = false;
    // The member being laid out.
    Set* member = nullptr;
    bool firstOfSet = false;
    std::size_t segment = 0;
    uint32_t segmentStart = 0;
};

#endif
