#pragma once

#include <exception>

namespace QAMO {

/// Thrown when the parent of a root frame is asked for.
class NoParentException : public std::exception {};

}  // namespace QAMO
