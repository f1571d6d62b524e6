// Giving the new content of a replaced file what the old file had beyond its owner: who may use it and its
// extended attributes.
#pragma once

#include <sys/types.h>

#include <string>

namespace ovelo {

// Gives to the access ACL of the file at from, or where that file has none (or the file system keeps none),
// mode (rwx bits). With an ACL, the group bits of st_mode are only its mask, so copying the bits alone would
// widen the owning group's access and drop the named users. Without same_group (to's group is not from's, as
// when the saver may not give it the old group), the group gets nothing: the old group's rights are no grant
// to another. If an ACL cannot be read or set, to keeps the bits it was made with, which the caller chooses to
// grant no more than before. Throws IoError when mode cannot be set.
void copy_access(const std::string& from, mode_t mode, bool same_group, int to);

// Copies the extended attributes of the file at from that the saver may read and set (user ones, and system
// ones for root); the rest, ACLs included (copy_access gives them), are left out.
void copy_attributes(const std::string& from, int to);

}  // namespace ovelo
