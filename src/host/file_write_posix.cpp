#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "host/file_permissions_posix.hpp"
#include "host/file_write.hpp"
#include "host/io_error.hpp"
#include "host/save_destination_posix.hpp"
#include "host/save_target.hpp"
#include "host/stale_temporaries_posix.hpp"
#include "host/unique_fd_posix.hpp"

namespace ovelo {
namespace {

// Writes size bytes from data to fd at offset, retrying interrupted and partial writes.
void write_all(int fd, const std::uint8_t* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError::from_os_error(errno);
        }
        if (n == 0) throw IoError(std::string(short_write_text));
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
}

const char* folder_name(const std::string& folder) { return folder.empty() ? "." : folder.c_str(); }

// Makes a rename or a new name in folder durable; a folder that cannot be opened or synced (some network
// and FUSE file systems) leaves it to the system, as every program's save does there.
void sync_folder(const std::string& folder) {
    const UniqueFd dir(::open(folder_name(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
}

// What a replaced file had, to give the new one.
struct Existing {
    mode_t mode;  // rwx only: never carry set-id bits to a new owner
    uid_t owner;
    gid_t group;
    nlink_t links;
};

// Gives the name name to fd's unnamed file; 0 or the error code.
int link_unnamed(int fd, const std::string& name) {
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    // Without the right to link by descriptor, the descriptor's entry under /proc links the same file.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// The new content's file in the destination folder: unnamed (O_TMPFILE) until it is complete where the file
// system can, so a crash or a kill part-way leaves nothing behind; otherwise under a temporary name, which a
// later save removes if this one never finishes. Either way it is held as a running save's until it has its
// place, and removed again unless it was renamed there.
class TemporaryFile {
public:
    // Created with mode (less the umask and any default ACL), so it is never readable by more users than the
    // caller allows while it is written.
    TemporaryFile(const std::string& folder, mode_t mode) : folder_(folder) {
        fd_ = UniqueFd(::open(folder_name(folder), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        // EISDIR: a kernel that predates O_TMPFILE takes it for O_DIRECTORY.
        if (!fd_ && errno != EOPNOTSUPP && errno != EISDIR) throw IoError::from_os_error(errno);
        if (!fd_) create_named(mode);
        hold_as_live(fd_.get());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }

    int fd() const { return fd_.get(); }

    // Flushes the content, gives it target's place and closes it; afterwards there is nothing left to remove.
    void commit(const std::string& target) {
        if (::fsync(fd_.get()) != 0) throw IoError::from_os_error(errno);
        if (path_.empty()) name_unnamed();
        if (::rename(path_.c_str(), target.c_str()) != 0) throw IoError::from_os_error(errno);
        path_.clear();
        sync_folder(folder_);
        // The descriptor stays open until the file has its place, keeping it marked as a running save's; its
        // content is on disk already, so closing has nothing left to report.
        fd_ = UniqueFd();
    }

private:
    void create_named(mode_t mode) {
        for (int attempt = 0; attempt < temporary_name_attempts; ++attempt) {
            std::string candidate = temporary_path(folder_);
            fd_ = UniqueFd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            if (fd_) {
                path_ = std::move(candidate);
                return;
            }
            if (errno != EEXIST) throw IoError::from_os_error(errno);
        }
        throw IoError::from_os_error(EEXIST);
    }

    // The rename that puts the content in place needs a name to move: linked only now, complete and flushed.
    void name_unnamed() {
        for (int attempt = 0; attempt < temporary_name_attempts; ++attempt) {
            std::string candidate = temporary_path(folder_);
            const int error = link_unnamed(fd_.get(), candidate);
            if (error == 0) {
                path_ = std::move(candidate);
                return;
            }
            if (error != EEXIST) throw IoError::from_os_error(error);
        }
        throw IoError::from_os_error(EEXIST);
    }

    std::string folder_;
    std::string path_;  // empty while the file has no name
    UniqueFd fd_;
};

// Gives the new content of a replaced file what the old one had: the owner and group where the saver may keep
// them (root, or the saver's own file and a group of the saver's; otherwise the saver's own), its ACL or bits,
// its extended attributes.
void give_what_it_had(int fd, const Existing& existing, const std::string& old_file) {
    const bool same_group =
        ::fchown(fd, existing.owner, existing.group) == 0 || ::fchown(fd, static_cast<uid_t>(-1), existing.group) == 0;
    copy_access(old_file, existing.mode, same_group, fd);
    copy_attributes(old_file, fd);
}

// True when the folder's sticky bit keeps the saver from renaming over file: in a shared folder such as /tmp,
// only the file's owner, the folder's owner or root may replace it, though others may write to it.
bool rename_refused(const struct stat& file, const std::string& folder) {
    const uid_t saver = ::geteuid();
    if (saver == 0 || file.st_uid == saver) return false;
    struct stat dir {};
    return ::stat(folder_name(folder), &dir) == 0 && (dir.st_mode & S_ISVTX) && dir.st_uid != saver;
}

// Replaces the content of an existing file in place, keeping its inode: its mode, owner, ACL, links and
// extended attributes stay. Room for the new content is claimed first, so a full disk fails before the old
// content is touched: with fallocate, or where the file system has none (ext2, NFSv3, sshfs), by writing first
// the part of the new content that lies past the old end, which leaves the old bytes as they were. glibc's own
// stand-in for fallocate reads the file, which a descriptor opened for writing only cannot.
void overwrite_in_place(const std::string& file, const ByteBuffer& bytes) {
    // Non-blocking, so a pipe put in the file's place since it was looked at cannot hold the save up; for a
    // regular file the flag changes nothing.
    const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) throw IoError::from_os_error(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw IoError::from_os_error(errno);
    if (!S_ISREG(st.st_mode)) throw IoError(std::string(not_regular_file_text));
    const auto old_size = static_cast<std::size_t>(st.st_size);
    std::size_t head = bytes.size;  // the new content's first bytes still to write
    if (bytes.size > 0 && ::fallocate(fd.get(), 0, 0, static_cast<off_t>(bytes.size)) != 0) {
        if (errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) throw IoError::from_os_error(errno);
        if (bytes.size > old_size) {
            try {
                write_all(fd.get(), bytes.data.get() + old_size, bytes.size - old_size, static_cast<off_t>(old_size));
            } catch (const IoError&) {
                (void)::ftruncate(fd.get(), static_cast<off_t>(old_size));
                throw;
            }
            head = old_size;
        }
    }
    write_all(fd.get(), bytes.data.get(), head, 0);
    if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size)) != 0) throw IoError::from_os_error(errno);
    if (::fsync(fd.get()) != 0) throw IoError::from_os_error(errno);
}

timespec now() {
    timespec time{};
    ::clock_gettime(CLOCK_REALTIME, &time);
    return time;
}

}  // namespace

bool path_exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void replace_file(const std::string& path, const ByteBuffer& bytes) {
    const timespec started = now();
    const auto target = save_target(save_destination(path));
    if (!target) throw IoError::from_os_error(EISDIR);
    remove_stale_temporaries(target->folder, started);

    // Replacing keeps what a plain overwrite would: a folder or a read-only file refuses, the bits stay. Only a
    // regular file is overwritten or replaced: a pipe would hold the save up for a reader, and a device must
    // never become a file. A link here is one that leads nowhere, and it is itself replaced.
    std::optional<Existing> existing;
    struct stat st {};
    if (::lstat(target->file.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) throw IoError::from_os_error(EISDIR);
        if (!S_ISREG(st.st_mode)) throw IoError(std::string(not_regular_file_text));
        if (::faccessat(AT_FDCWD, target->file.c_str(), W_OK, AT_EACCESS) != 0) throw IoError::from_os_error(errno);
        existing = Existing{static_cast<mode_t>(st.st_mode & 0777), st.st_uid, st.st_gid, st.st_nlink};
    }
    // A file with other names keeps them only if its own content changes; a rename would part them.
    if (existing && (existing->links > 1 || rename_refused(st, target->folder)))
        return overwrite_in_place(target->file, bytes);

    // Until its ACL is copied, the new file grants the group nothing: with an ACL the group bits are its mask.
    const mode_t mode = existing ? static_cast<mode_t>(existing->mode & ~070) : 0666;
    std::optional<TemporaryFile> temporary;
    try {
        temporary.emplace(target->folder, mode);
    } catch (const IoError& error) {
        // A folder that takes no new file still lets a writable file in it be overwritten.
        if (existing && (error.code() == EACCES || error.code() == EPERM))
            return overwrite_in_place(target->file, bytes);
        throw;
    }
    if (existing) give_what_it_had(temporary->fd(), *existing, target->file);
    write_all(temporary->fd(), bytes.data.get(), bytes.size, 0);
    temporary->commit(target->file);
}

}  // namespace ovelo
