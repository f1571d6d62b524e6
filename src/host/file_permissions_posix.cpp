#include "host/file_permissions_posix.hpp"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>

#include <cerrno>

#include "host/io_error.hpp"
#include "host/unique_fd_posix.hpp"

namespace ovelo {

namespace {

// Takes from acl what it grants the file's group: the caller could not give the new file the old one's group.
void clear_group_entry(acl_t acl) {
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_permset_t permissions;
        if (::acl_get_tag_type(entry, &tag) == 0 && tag == ACL_GROUP_OBJ &&
            ::acl_get_permset(entry, &permissions) == 0) {
            ::acl_clear_perms(permissions);
            ::acl_set_permset(entry, permissions);
        }
    }
}

}  // namespace

void copy_access(const std::string& from, mode_t mode, bool same_group, int to) {
    const acl_t acl = ::acl_get_file(from.c_str(), ACL_TYPE_ACCESS);
    // A file system without ACLs answers ENOTSUP, and a file without an ACL of its own reads as the three
    // entries of its bits: in both the bits are the whole story.
    const bool bits_only = acl ? ::acl_equiv_mode(acl, nullptr) == 0 : errno == ENOTSUP || errno == ENOSYS;
    if (acl && !bits_only) {
        if (!same_group) clear_group_entry(acl);
        (void)::acl_set_fd(to, acl);
    }
    if (acl) ::acl_free(acl);
    if (bits_only && ::fchmod(to, same_group ? mode : mode & ~070) != 0) throw IoError::from_os_error(errno);
}

void copy_attributes(const std::string& from, int to) {
    const UniqueFd source(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // The default check leaves out ACLs and what /etc/xattr.conf says to skip; an attribute the saver may not
    // set is left out too. The paths only name the files in error messages, and with no error context there
    // are none.
    if (source) (void)::attr_copy_fd(from.c_str(), source.get(), from.c_str(), to, nullptr, nullptr);
}

}  // namespace ovelo
