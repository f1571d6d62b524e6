// read_pdf's checks before it touches the disk, the same whichever way its answer travels to the page.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "host/argument_names.hpp"
#include "host/shell.hpp"

namespace ovelo {

// The path a read_pdf call's arguments (JSON text) name, once it has passed the PDF path rule and holds no NUL
// byte, or the text the call is rejected with. A path that is the text of a command-line name (names) is that
// name. Throws ArgumentError when `path` is missing or not a string.
std::variant<std::string, ErrorResult> read_pdf_path(std::string& args, const ArgumentNames& names = argument_names());

// The same checks of the `path` of another command's arguments that names a PDF file to read.
std::variant<std::string, ErrorResult> pdf_path_argument(std::string_view command, std::string& args,
                                                         const ArgumentNames& names = argument_names());

}  // namespace ovelo
