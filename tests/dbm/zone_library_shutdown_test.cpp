// The zone library's end routine returns every pooled node, federation head
// and cell and every table to the system; under the sanitizer build the leak
// checker at exit sees anything it forgets.

#include <gtest/gtest.h>

#include "dbm/dbm_pool.h"
#include "dbm/federation.h"
#include "tests/dbm/federation_oracle.h"

namespace {

using namespace federation_oracle;

void exercise(uint32_t seed) {
    ZoneGenerator gen(seed);
    for (uint32_t n = 2; n <= kMaxDim; ++n) {
        Federation f = random_federation(gen, n, 6);
        const Federation g = random_federation(gen, n, 4);
        f.intern();
        f.subtract(g);
        f.add(random_matrix(gen, n).data());
        f.reduceByComponents();
        DBMHandle h(random_matrix(gen, n).data(), n);
        DBMPool::intern(h);
        h.future();
    }
}

TEST(ZoneLibraryShutdown, EndFreesEverythingAndTheLibraryStartsAgain) {
    DBMPool::initialise(true);
    exercise(1);
    DBMPool::initialise(false);
    EXPECT_EQ(DBMPool::internedCount(), 0u);
    EXPECT_EQ(DBMPool::slotCount(), 0u);
    EXPECT_EQ(DBMPool::bucketCount(), 0u);
    EXPECT_EQ(Federation::headBlockCount(), 0u);
    EXPECT_EQ(Federation::cellBlockCount(), 0u);
    EXPECT_EQ(Federation::freeHeadCount(), 0u);
    EXPECT_EQ(Federation::freeCellCount(), 0u);

    // Used again without a start call, the library sets itself up.
    exercise(2);
    EXPECT_EQ(DBMPool::internedCount(), 1u);  // only the one-clock zone
    DBMPool::initialise(false);
    EXPECT_EQ(DBMPool::internedCount(), 0u);
}

}  // namespace
