#ifndef TESSEL_VERIFIER_FILTERS_FILTER_NAMES_H
#define TESSEL_VERIFIER_FILTERS_FILTER_NAMES_H

// The names under which the filter registry creates pipeline elements,
// shared by the registry and by everyone who creates or changes an entry.

namespace filter_names {

inline constexpr char NORMALISATION[] = "normalisation-filter";
inline constexpr char DIFFERENCE_NORMALISATION[] = "difference-normalisation-filter";
inline constexpr char LOCAL_NORMALISATION[] = "local-normalisation-filter";
inline constexpr char LU_LOCAL_NORMALISATION[] = "lu-local-normalisation-filter";
inline constexpr char DELAY[] = "delay-filter";
inline constexpr char SUCCESSOR[] = "successor-filter";
inline constexpr char TRANSITION[] = "transition-filter";
inline constexpr char TRACESTORE[] = "tracestore-filter";
inline constexpr char COPY[] = "copy-filter";
inline constexpr char PRIORITY[] = "priority-filter";
inline constexpr char EXPANSION[] = "expansion-filter";
inline constexpr char QUERY[] = "query-filter";
inline constexpr char PROGRESS[] = "progress-filter";
inline constexpr char SORTING[] = "sorting-filter";
inline constexpr char SYMMETRY[] = "symmetry-filter";

// All fifteen, in the order above.
inline constexpr const char* ALL[] = {
    NORMALISATION,
    DIFFERENCE_NORMALISATION,
    LOCAL_NORMALISATION,
    LU_LOCAL_NORMALISATION,
    DELAY,
    SUCCESSOR,
    TRANSITION,
    TRACESTORE,
    COPY,
    PRIORITY,
    EXPANSION,
    QUERY,
    PROGRESS,
    SORTING,
    SYMMETRY,
};

}  // namespace filter_names

#endif
