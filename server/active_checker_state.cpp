/*
 * Keeps one program-wide record behind plain accessors, so a reader gets what was stored last, or
 * null, zeros and -1 before any store.
 */
#include "server/active_checker_state.h"

#include "base/object.h"
#include "verifier/model/system.h"

namespace {

struct ActiveState {
    base::Ref<System> system;
    CheckerOptions options{0, 0, 0, 0, 0, 0, 0, 0};
    int32_t depthVariableIndex = -1;
};

ActiveState& active() {
    static ActiveState state;
    return state;
}

}  // namespace

System* activeSystem() {
    return active().system.get();
}

void setActiveSystem(System* system) {
    // The counted reference keeps this system alive until the next call replaces it; null just
    // releases it.
    active().system = system;
}

const CheckerOptions& activeOptions() {
    return active().options;
}

void setActiveOptions(const CheckerOptions& options) {
    active().options = options;
}

int32_t depthVariableIndex() {
    return active().depthVariableIndex;
}

void setDepthVariableIndex(int32_t index) {
    active().depthVariableIndex = index;
}
