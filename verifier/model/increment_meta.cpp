/*
 * Adds through uint32_t because signed overflow is undefined: 2147483647 becomes -2147483648. A
 * null state is skipped.
 */
#include "verifier/model/increment_meta.h"

#include "verifier/model/public_state.h"

int32_t IncrementMeta::evaluate(PublicState* state) {
    if (state != nullptr) {
        int32_t& value = state->getMetaVariables()[metaIndex];
        value = static_cast<int32_t>(static_cast<uint32_t>(value) + 1u);
    }
    return 0;
}
