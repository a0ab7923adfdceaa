#include "model/declarations.h"

#include "model/statement.h"

namespace QAMO {

function_t::~function_t() {
    delete body;
}

}  // namespace QAMO
