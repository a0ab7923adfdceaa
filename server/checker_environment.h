#pragma once

// The environment variables the model checker reads once, when the server
// starts: only their presence counts.
struct CheckerEnvironment {
    // TESSEL_SHOW_GBC: clock difference diagram collections and rehashes are
    // reported on standard error.
    bool showGarbageCollections;
    // TESSEL_DISABLE_SWEEPLINE: progress measures never choose the
    // sweep-line list.
    bool disableSweepline;
    // TESSEL_DISABLE_SYMMETRY: no symmetry reduction over scalarsets.
    bool disableSymmetry;
};

// Read at the first call, which the server makes at start-up.
const CheckerEnvironment& checkerEnvironment();
