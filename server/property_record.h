#pragma once

#include <cstdint>

#include "model/expression.h"

// One property of a query text, as the property builder recorded it.
struct PropertyRecord {
    // Kinds of property, by quantifier.
    enum Kind : int32_t {
        AllGlobally = 0,
        ExistsEventually = 1,
        ExistsGlobally = 2,
        AllEventually = 3,
        LeadsTo = 4
    };

    // Line of the property's closing position in the model's position table.
    int32_t line = 0;
    // Index of the record in its builder's list, from 0.
    int32_t number = 0;
    int32_t kind = 0;
    // The quantifier node over its state formula, or a LEADSTO node over two.
    QAMO::expression_t expression;
};
