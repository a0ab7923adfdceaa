#pragma once

#include <list>
#include <set>

#include "model/expression.h"
#include "model/frame.h"
#include "model/symbol.h"

namespace QAMO {

class BlockStatement;

/// A declared variable; its symbol's user data is the address of this record.
struct variable_t {
    symbol_t symbol;
    expression_t initialiser;  // empty when the declaration has none
};

/// A declared function; its symbol's user data is the address of this record.
/// Owns its body.
struct function_t {
    symbol_t symbol;
    std::set<symbol_t> changes;       // what the body may write (filled by the checker)
    std::set<symbol_t> dependencies;  // what the body reads (filled by the checker)
    std::list<variable_t> variables;  // locals of the body, in declaration order
    BlockStatement* body = nullptr;

    function_t() = default;
    function_t(const function_t&) = delete;
    function_t& operator=(const function_t&) = delete;
    ~function_t();
};

/// A progress measure: an optional guard and the measure.
struct progress_t {
    expression_t guard;
    expression_t measure;
};

/// One scope of declarations (global, template-local, or a statement block): its
/// frame and the records declared in it.  Records never move once appended, so
/// symbols may point at them for the life of the model.
struct declarations_t {
    frame_t frame;
    std::list<variable_t> variables;
    std::list<function_t> functions;
    std::list<progress_t> progress;
};

}  // namespace QAMO
