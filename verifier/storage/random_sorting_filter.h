#ifndef TESSEL_VERIFIER_STORAGE_RANDOM_SORTING_FILTER_H
#define TESSEL_VERIFIER_STORAGE_RANDOM_SORTING_FILTER_H

// Shuffles the successors of each explored state (random depth-first
// search): position i trades places with position rand() mod i, for i from 1
// up, with the standard generator the server seeds.

#include <vector>

#include "verifier/storage/sorting_filter.h"

class RandomSortingFilter : public SortingFilter {
  public:
    static RandomSortingFilter* create() { return new RandomSortingFilter; }
    ~RandomSortingFilter() override;

    bool put(SuccessorPair* item) override;
    // Passes the buffer on shuffled; true whatever it is given.
    bool afterPut(bool passed) override;
    void initialise() override { drop(); }
    void finish() override { drop(); }

    size_t buffered() const { return buffer.size(); }

  private:
    void drop();

    std::vector<SuccessorPair> buffer;
};

#endif
