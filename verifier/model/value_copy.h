#ifndef TESSEL_VERIFIER_MODEL_VALUE_COPY_H
#define TESSEL_VERIFIER_MODEL_VALUE_COPY_H

// Private copies of a state's variable values for the recording states,
// which let updates write without touching the state they wrap.

#include <cstdint>
#include <memory>

#include "base/word_array.h"

inline std::unique_ptr<int32_t[]> copyValues(const int32_t* source, uint32_t n) {
    std::unique_ptr<int32_t[]> copy(new int32_t[n]);
    if (n != 0) base_copy_words(copy.get(), source, n);
    return copy;
}

#endif
