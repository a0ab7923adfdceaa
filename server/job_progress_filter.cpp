/*
 * Signals the job once per state, then hands that state on.
 */
#include "server/job_progress_filter.h"

#include "pipeline/property_keys.h"
#include "server/abstract_job.h"

void JobProgressFilter::setProperty(const char* key, const void* value) {
    // Compares addresses, not text: the caller must pass this very constant.
    if (key == pipeline::KEY_JOB) {
        job = static_cast<AbstractJob*>(const_cast<void*>(value));
    }
}

bool JobProgressFilter::put(SymbolicState* state) {
    // Until a job is set, states pass unreported.
    if (job != nullptr) job->progress();
    return next->put(state);
}
