// The process's command line as text: the arguments after the program's own path, as UTF-8.
#pragma once

#include <string>
#include <vector>

namespace ovelo {

// POSIX: argv after argv[0], bytes as given (collect_pending makes text of what is not UTF-8). Windows: the wide
// command line as the system splits it (argc and argv are not used), each argument converted to UTF-8; one
// that is not valid UTF-16 (a lone surrogate) is left out, as it cannot be text.
std::vector<std::string> command_line_arguments(int argc, const char* const* argv);

}  // namespace ovelo
