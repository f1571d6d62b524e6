// Creating or replacing a whole file so that a failure never leaves a half-written destination.
#pragma once

#include <string>

#include "host/shell.hpp"

namespace ovelo {

// Writes bytes to path through a new file in the same folder that takes the old one's place only once it is
// complete, so a failure leaves any existing file as it was and no temporary file behind. On Linux the new file
// has no name until then (O_TMPFILE), so even a crash or a kill leaves nothing; where the file system cannot do
// that it has a temporary name, and a later save into that folder removes such a file left by a save that never
// finished. A new file gets the usual 0666 less the umask. A replaced file's new content gets its ACL (or its
// permission bits) and the extended attributes the saver may set, never granting more than before while it is
// written, and its owner and group where the saver may keep them (a group it cannot keep is granted nothing). A
// file with more than one name, a writable file in a folder that takes no new file, or one of another user in a
// sticky folder has its content replaced in place instead, keeping its inode (mode, owner, ACL, names,
// attributes); room is reserved first, so a full disk fails before the content changes. Only a regular file is
// overwritten or replaced: a pipe, a device or a socket is refused at once with not_regular_file_text, a folder
// with EISDIR. A symbolic link at path is followed, so the file it leads to gets the content and the link stays,
// except through a link another user planted in a sticky, world-writable folder (the file's own or a folder's),
// which is refused (save_destination). On Windows the temporary file takes the replaced file's place with
// ReplaceFileW, so the file keeps its attributes, security and creation time; a file with several names is
// written in place as on Linux; a file another program holds for a moment is tried again for about a second; a
// folder, a read-only file, a device, a pipe and a stream (names_a_plain_file) refuse; paths longer than
// MAX_PATH work. Throws IoError.
void replace_file(const std::string& path, const ByteBuffer& bytes);

// True when something (a file, a folder, even a dangling link) is at path.
bool path_exists(const std::string& path);

}  // namespace ovelo
