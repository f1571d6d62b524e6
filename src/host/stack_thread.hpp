// Running one job on a thread of its own with a stack of a given size, for work too deep for the main stack.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace ovelo {

// Runs job on a new thread with stack_bytes of stack and waits until it has finished. None when it ran; the
// system's reason when the thread could not be created (then job did not run). job must not throw.
std::optional<std::string> run_on_stack_thread(std::size_t stack_bytes, const std::function<void()>& job);

}  // namespace ovelo
