#include "model/typechecker/type_checker.h"

namespace QAMO {

TypeChecker::TypeChecker(TimedAutomataSystem* system) : system(system) {
    system->accept(persistentVariables);
    system->accept(compileTimeComputableValues);
    // The update hooks belong to no template and no declaration the walk visits.
    typeCheckExpression(system->getBeforeUpdate());
    typeCheckExpression(system->getAfterUpdate());
    function = nullptr;
}

void TypeChecker::handleError(const expression_t& expression, const std::string& message) {
    position_t position = expression.empty() ? position_t() : expression.getPosition();
    system->addError(position.start, position.end, message);
}

void TypeChecker::handleError(const type_t& type, const std::string& message) {
    // Prefixes the builders add on their own (const on a select or iteration
    // variable, a reference mark) were never read from the text: the error goes
    // to the text of the type they wrap.
    type_t located = type;
    while (located.getPosition().isDefault() &&
           (located.isPrefix() || located.getKind() == TYPE_REF) && located.size() > 0) {
        located = located[0];
    }
    position_t position = located.getPosition();
    system->addError(position.start, position.end, message);
}

void TypeChecker::handleWarning(const expression_t& expression, const std::string& message) {
    position_t position = expression.empty() ? position_t() : expression.getPosition();
    system->addWarning(position.start, position.end, message);
}

}  // namespace QAMO
