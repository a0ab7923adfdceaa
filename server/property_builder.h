#pragma once

#include <cstdio>
#include <list>
#include <string>

#include "base/object.h"
#include "model/expression.h"
#include "model/parser/expression_builder.h"
#include "model/timed_automata_system.h"
#include "model/typechecker/type_checker.h"
#include "server/property_record.h"

// The builder of query texts: builds their expressions like any expression
// builder and closes each property by type-checking it and recording it.
// Errors of the text (syntax, types, a deadlock predicate where the checkers
// cannot handle one) go to the model's error list with their positions; a
// property is only recorded while that list is empty.
class PropertyBuilder : public QAMO::ExpressionBuilder, public base::Object {
  public:
    explicit PropertyBuilder(QAMO::TimedAutomataSystem* model);
    ~PropertyBuilder() override;

    // Parses a list of properties, one per line, after emptying the list.
    // Returns the parser's result: 0, or -1 when it gave up.
    int parse(const char* text);
    int parseStream(FILE* stream);
    void clear() { records.clear(); }

    const std::list<PropertyRecord>& getProperties() const { return records; }
    std::list<PropertyRecord>::const_iterator begin() const { return records.begin(); }
    std::list<PropertyRecord>::const_iterator end() const { return records.end(); }

    void property(QAMO::kind_t kind) override;
    bool isPropertyBuilder() override { return true; }

  private:
    QAMO::TypeChecker checker;
    std::list<PropertyRecord> records;
};

// True when the expression or any sub-expression at any depth is the
// deadlock predicate.
bool containsDeadlock(const QAMO::expression_t& expression);
