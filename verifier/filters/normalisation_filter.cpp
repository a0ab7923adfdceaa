#include "verifier/filters/normalisation_filter.h"

#include <vector>

#include "pipeline/property_keys.h"
#include "verifier/filters/active_clock_reduction_filter.h"
#include "verifier/filters/basic_norm_filter.h"
#include "verifier/filters/split_filter.h"

void NormalisationFilter::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
    } else if (key == pipeline::KEY_EXPRESSION_INFO && value != nullptr) {
        info = *static_cast<const NormalisationInfo*>(value);
    }
    CompoundFilter::setProperty(key, value);
}

void NormalisationFilter::initialise() {
    members.clear();
    head = nullptr;
    NormalisationInfo all(info);
    system->accept(all);
    // The differences the search has met so far; the model checker judges
    // the search's answer by whether it meets more.
    DifferenceBoundLog& evaluated = *system->differenceBounds();
    if (evaluated.everyValue()) {
        all.splitEveryValue();
        differences = all.getDifferences().size();
    } else {
        all.addEvaluated(evaluated);
        differences = all.getDifferences().size();
        evaluated.markRead(differences);
    }

    // The reduction comes first in the chain; the split filter asks it which
    // clocks it keeps.
    auto* reduction = new ActiveClockReductionFilter();
    members.add(reduction);
    reduction->setProperty(pipeline::KEY_SYSTEM, system.get());
    reduction->setProperty(pipeline::KEY_EXPRESSION_INFO, &info);

    auto* basic = new BasicNormFilter(all, next);
    members.add(basic);
    head = basic;
    if (!all.getDifferences().empty()) {
        auto* split = new SplitFilter(all.getDifferences(), head, reduction);
        members.add(split);
        head = split;
    }
    reduction->connect(head);
    head = reduction;
    members.initialiseAll();
}
