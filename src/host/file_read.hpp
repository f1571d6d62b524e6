// Reading a whole file into one buffer.
#pragma once

#include <string>

#include "host/shell.hpp"

namespace ovelo {

// The file's entire content, read into a buffer sized from its length (growing if the file grows meanwhile).
// Throws IoError with the I/O error text, "out of memory" included.
ByteBuffer read_whole_file(const std::string& path);

}  // namespace ovelo
