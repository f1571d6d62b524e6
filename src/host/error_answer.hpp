// The error answer a failed command becomes.
#pragma once

#include <exception>

#include "host/shell.hpp"

namespace ovelo {

// "out of memory" for a failed allocation, the exception's own text for any other exception.
ErrorResult error_answer(const std::exception_ptr& failure);

}  // namespace ovelo
