// Where a save's bytes go on POSIX when the chosen path is a symbolic link.
#pragma once

#include <string>

namespace ovelo {

// The file that path leads to once every symbolic link on the way (its folders' and its own) is followed, or
// path itself when it passes no link. A chain of links from the chosen file's own name that leads nowhere (a
// dangling or looping link) makes that link the destination, so the link itself is replaced.
//
// The links are read here, not by the kernel's walk: the save renames into the folder the path ends in, so it
// needs that folder. Reading a link skips the kernel's guard for links in shared folders, so its rule is kept
// here instead, whatever fs.protected_symlinks says: a link in a sticky, world-writable folder such as /tmp is
// followed only when the saver or the folder's owner owns it. Anyone may plant a link there, and following it
// would turn a save into a write over any file the saver may write. Such a link is refused with EACCES, as the
// kernel refuses it. Throws IoError.
std::string save_destination(const std::string& path);

}  // namespace ovelo
