// Creating or replacing a whole file so that a failure never leaves a half-written destination.
#pragma once

#include <string>

#include "host/shell.hpp"

namespace ovelo {

// Writes bytes to path through a temporary file in the same folder that is renamed into place, so a failure
// leaves any existing file as it was and no temporary file behind. A new file gets the usual 0666 less the
// umask. A replaced file's permission bits are the temporary file's from its creation on, and its owner is
// kept where the saver may keep it. A file with more than one name, or a writable file in a folder that takes
// no new file, has its content replaced in place instead, keeping its inode (mode, owner, names, attributes);
// room is reserved first where the file system can, so a full disk fails before the content changes. A
// symbolic link at path is followed, so the file it points to gets the content and the link stays. On Windows
// the temporary file takes the replaced file's place with ReplaceFileW, so the file keeps its attributes,
// security and creation time; a file with several names is written in place as on Linux; a file another program
// holds for a moment is tried again for about a second; a folder, a read-only file, a device, a pipe and a
// stream (names_a_plain_file) refuse; paths longer than MAX_PATH work. Throws IoError.
void replace_file(const std::string& path, const ByteBuffer& bytes);

// True when something (a file, a folder, even a dangling link) is at path.
bool path_exists(const std::string& path);

}  // namespace ovelo
