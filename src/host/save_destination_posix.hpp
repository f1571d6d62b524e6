// Where a save's bytes go on POSIX when the chosen path is a symbolic link.
#pragma once

#include <string>

namespace ovelo {

// The file that path's chain of symbolic links ends at, or path itself when it is no link. A chain that leads
// nowhere (a dangling or looping link) makes path the destination, so the link itself is replaced.
//
// The links are read here (the save renames into the folder the chain ends in, so it needs that folder), and
// reading a link skips the kernel's guard for links in shared folders. The same rule is kept here instead: a
// link in a sticky, world-writable folder such as /tmp is followed only when the saver or the folder's owner
// owns it; anyone may plant a link there, and following it would turn a save into a write over any file the
// saver may write. Such a link is refused with EACCES, as the kernel refuses it. Throws IoError.
std::string save_destination(const std::string& path);

}  // namespace ovelo
