// Splitting a Windows command line into UTF-8 arguments, apart from where the command line comes from.
#pragma once

#include <string>
#include <vector>

namespace ovelo {

// The arguments of command_line after the program's path, split by CommandLineToArgvW's rules and converted
// to UTF-8; an argument that is not valid UTF-16 is left out, and the ones after it keep their order.
std::vector<std::string> arguments_after_program(const wchar_t* command_line);

}  // namespace ovelo
