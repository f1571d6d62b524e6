/*
 * Copies the arguments into owned strings; an argc of 0 or 1 gives none.
 */
#include "host/command_line.hpp"

namespace ovelo {

std::vector<std::string> command_line_arguments(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

}  // namespace ovelo
