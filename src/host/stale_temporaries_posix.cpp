#include "host/stale_temporaries_posix.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "host/save_target.hpp"
#include "host/unique_fd_posix.hpp"

namespace ovelo {
namespace {

bool earlier(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void remove_if_stale(int folder, const char* name, const timespec& started) {
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != ::geteuid() || !earlier(named.st_mtim, started))
        return;
    // Any open file takes the lock; a temporary file may carry a replaced file's write-only mode.
    UniqueFd file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) file = UniqueFd(::openat(folder, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (!file || ::fstat(file.get(), &opened) != 0 || !same_file(opened, named)) return;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;  // a running save's, or no locks here to tell
    // Its save may have finished between the look and the lock: then the name is gone or names another file.
    struct stat now {};
    if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && same_file(now, opened)) ::unlinkat(folder, name, 0);
}

}  // namespace

void hold_as_live(int fd) { (void)::flock(fd, LOCK_EX | LOCK_NB); }

void remove_stale_temporaries(const std::string& folder, const timespec& started) {
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing.get()))
        if (is_temporary_name(entry->d_name)) remove_if_stale(::dirfd(listing.get()), entry->d_name, started);
}

}  // namespace ovelo
