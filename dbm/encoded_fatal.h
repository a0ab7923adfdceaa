#ifndef TESSEL_DBM_ENCODED_FATAL_H
#define TESSEL_DBM_ENCODED_FATAL_H

// A corrupt encoded block means the state store itself is broken: nothing can
// be trusted any more, so the process ends with status 2 after one line on
// standard error.

namespace dbm_detail {

enum class EncodedUse { relation, read, compare };

// "TESSEL <version> fatal error: invalid encoded DBM to compute relation with"
// (or "to read", "to compare with"), then a newline; exits with status 2.
[[noreturn]] void invalid_encoded_block(EncodedUse use);

}  // namespace dbm_detail

#endif
