#pragma once

#include <functional>
#include <list>
#include <set>
#include <vector>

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
///
/// The checker records what the body itself does to the model and which
/// functions it calls; what a call does as a whole is that, joined with what
/// the called functions do.  Copying the callees' effects into each caller
/// instead would cost the square of the length of a chain of calls.
struct function_t {
    symbol_t symbol;
    // What the body itself may write and reads of the model, its parameters and
    // locals left out; the reads name the functions it calls.
    std::set<symbol_t> changes;
    std::set<symbol_t> dependencies;
    // What the body itself may read the value of (expression_t::collectOwnReads),
    // its parameters and locals left out.
    std::set<symbol_t> reads;
    // The functions the body calls, each once, never itself.  A function calls
    // only functions declared before it, so following calls never comes back.
    std::vector<const function_t*> calls;
    // Set once the checker has recorded the fields above.
    bool effectsRecorded = false;
    std::list<variable_t> variables;  // locals of the body, in declaration order
    BlockStatement* body = nullptr;

    /// Calls `visit` on this function and on every function its calls reach,
    /// each once.
    void visitReachable(const std::function<void(const function_t&)>& visit) const;
    /// Adds every symbol a call may write: what the body writes and what the
    /// functions it calls write.
    void collectChanges(std::set<symbol_t>& symbols) const;
    /// Adds every symbol a call reads: what the body reads, the functions it
    /// calls included, and the variables the functions it calls read.
    void collectDependencies(std::set<symbol_t>& symbols) const;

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
