// read_pdf for a page whose own process reads the file (the web process's extension): the host makes every
// check read_pdf makes and opens the file itself; only the reading of a regular file moves to the page's side.
#pragma once

#include <string>
#include <variant>

#include "host/shell.hpp"
#include "host/unique_fd_posix.hpp"

namespace ovelo {

// A regular file the host opened for reading only, for the page's process to read from its start to its end.
struct HandedFile {
    UniqueFd fd;
};

// What a read_pdf call with these arguments (JSON text) hands over: the opened file when it is a regular file;
// the bytes, read here as read_pdf reads them, when it is not (a pipe, a device); or exactly the error text
// read_pdf would answer. Never throws.
using Handover = std::variant<HandedFile, ByteBuffer, ErrorResult>;
Handover read_pdf_handover(std::string args);

}  // namespace ovelo
