/*
 * Defines the keys that name a property in setProperty calls. Members compare the pointer they
 * receive with these arrays, so each key needs exactly one definition in the program. A const
 * array at namespace scope has internal linkage unless an earlier declaration makes it extern,
 * which is why the header has to be included before the definitions and has to declare each key.
 */
#include "pipeline/property_keys.h"

namespace pipeline {

// Arrays rather than pointers to literals, so no equal literal elsewhere can
// share a key's address.

const char KEY_SPACEOPT[] = "old-quellant:SPACEOPT";
const char KEY_SCALARSET_INFO[] = "old-quellant:SCALARSET_INFO";
const char KEY_REUSE_KEYS[] = "old-quellant:REUSE_KEYS";
const char KEY_EXTRAPOLATE_LU[] = "old-quellant:EXTRAPOLATE_LU";
const char KEY_EDGESELECTOR[] = "old-quellant:EDGESELECTOR";
const char KEY_STATISTICS[] = "old-quellant:STATISTICS";
const char KEY_PRIORITYFUNCTION[] = "old-quellant:PRIORITYFUNCTION";
const char KEY_RANDOMISE[] = "old-quellant:RANDOMISE";
const char KEY_PASSEDSIZE[] = "old-quellant:PASSEDSIZE";
const char KEY_REDUCE[] = "old-quellant:REDUCE";
const char KEY_PRUNE_SATISFYING_STATES[] = "old-quellant:PRUNE_SATISFYING_STATES";
const char KEY_REMAINING[] = "old-quellant:REMAINING";
const char KEY_PRUNING[] = "old-quellant:PRUNING";
const char KEY_SUPCOST[] = "old-quellant:SUPCOST";
const char KEY_INFCOST[] = "old-quellant:INFCOST";
const char KEY_JOB[] = "old-quellant:JOB";
const char KEY_MINCOST[] = "old-quellant:MINCOST";
const char KEY_EXPRESSION[] = "old-quellant:EXPRESSION";
const char KEY_REUSE[] = "old-quellant:REUSE";
const char KEY_SILENT[] = "old-quellant:SILENT";
const char KEY_STOP[] = "old-quellant:STOP";
const char KEY_TRACESTORE[] = "old-quellant:TRACESTORE";
const char KEY_EXPRESSION_INFO[] = "old-quellant:EXPRESSION_INFO";
const char KEY_PWLIST[] = "old-quellant:PWLIST";
const char KEY_PWLISTFACTORY[] = "old-quellant:PWLISTFACTORY";
const char KEY_PASSEDLIST[] = "old-quellant:PASSEDLIST";
const char KEY_PASSEDLISTFACTORY[] = "old-quellant:PASSEDLISTFACTORY";
const char KEY_SYSTEM[] = "old-quellant:SYSTEM";

// The prefix before the colon differs from the group above, but it is only part of the text and
// plays no role in matching. A copy of the string in another buffer would not be recognised as the
// key.
const char KEY_SIZE[] = "base:SIZE";
const char KEY_FLAG[] = "base:FLAG";
const char KEY_EXACT_RELATION[] = "base:EXACT_RELATION";
const char KEY_LU_SIMULATION[] = "tessel:LU_SIMULATION";
const char KEY_DEPTH_COSTS[] = "tessel:DEPTH_COSTS";
const char KEY_ERROR_POLICY[] = "tessel:ERROR_POLICY";

}  // namespace pipeline
