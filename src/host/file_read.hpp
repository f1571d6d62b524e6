// Reading a whole file into one buffer.
#pragma once

#include <string>

#include "host/shell.hpp"

namespace ovelo {

// The file's entire content, read into a buffer sized from its length (growing if the file grows meanwhile), up
// to the largest document the page can hold. Throws IoError with the I/O error text, "out of memory" included,
// and too_large_text for a longer file, device or pipe.
ByteBuffer read_whole_file(const std::string& path);

}  // namespace ovelo
