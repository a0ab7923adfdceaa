#ifndef TESSEL_VERIFIER_STORAGE_BIT_STATE_PASSED_LIST_H
#define TESSEL_VERIFIER_STORAGE_BIT_STATE_PASSED_LIST_H

// A passed list of one bit per hash value ("old-quellant:PASSEDSIZE" bits,
// 0x10000 until it arrives): a successor whose bit is set is dropped. Two
// states on the same bit count as one, so a collision can drop a state that
// was never recorded, but a recorded state never passes.

#include "verifier/storage/bit_table.h"
#include "verifier/storage/passed_list.h"

class BitStatePassedList : public PassedList {
  public:
    static BitStatePassedList* create() { return new BitStatePassedList; }

    bool put(SuccessorPair* item) override;
    void add(SymbolicState* state) override;
    void clear() override { bits.clear(); }
    void setProperty(const char* key, const void* value) override;
    // Allocates the table unless it exists.
    void initialise() override { bits.allocate(); }

    const BitTable& table() const { return bits; }

  private:
    BitTable bits;
};

#endif
