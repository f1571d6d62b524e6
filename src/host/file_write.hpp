// Creating or replacing a whole file so that a failure never leaves a half-written destination.
#pragma once

#include <string>

#include "host/shell.hpp"

namespace ovelo {

// Writes bytes to path through a temporary file in the same folder that is renamed into place. A new file
// gets the usual 0666 less the umask; a replaced file keeps its permission bits. A symbolic link at path is
// followed, so the file it points to gets the content and the link stays. Throws IoError; on failure the
// temporary file is removed and any existing file is left as it was.
void replace_file(const std::string& path, const ByteBuffer& bytes);

// True when something (a file, a folder, even a dangling link) is at path.
bool path_exists(const std::string& path);

}  // namespace ovelo
