#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "host/file_write.hpp"
#include "host/io_error.hpp"
#include "host/save_target.hpp"
#include "host/unique_fd_posix.hpp"

namespace ovelo {
namespace {

// Where the bytes go: a symbolic link's resolved target, otherwise the path itself.
std::string destination(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            std::string target(resolved);
            std::free(resolved);
            return target;
        }
        // A dangling or looping link: the link itself is replaced.
    }
    return path;
}

// Writes all of bytes to fd, retrying interrupted and partial writes.
void write_all(int fd, const ByteBuffer& bytes) {
    const std::uint8_t* next = bytes.data.get();
    std::size_t left = bytes.size;
    while (left > 0) {
        const ssize_t n = ::write(fd, next, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError::from_os_error(errno);
        }
        if (n == 0) throw IoError(std::string(short_write_text));
        next += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Makes a rename or a new name in folder durable; a folder that cannot be opened or synced (some network
// and FUSE file systems) leaves it to the system, as every program's save does there.
void sync_folder(const std::string& folder) {
    const UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
}

// What a replaced file had, to give the new one.
struct Existing {
    mode_t mode;  // rwx only: never carry set-id bits to a new owner
    uid_t owner;
    gid_t group;
    nlink_t links;
};

// A temporary file beside the destination, removed again unless it was renamed into place.
class TemporaryFile {
public:
    // Created with its final mode (a replaced file's own, else 0666 less the umask and any default ACL), so
    // a private document is never readable by others while it is written.
    TemporaryFile(const std::string& folder, const std::optional<Existing>& existing) {
        const mode_t mode = existing ? existing->mode : 0666;
        for (int attempt = 0; attempt < temporary_name_attempts; ++attempt) {
            std::string candidate = temporary_path(folder);
            UniqueFd fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            if (fd) {
                path_ = std::move(candidate);
                fd_ = std::move(fd);
                if (existing) {
                    // The owner stays where we may keep it (root, or our own file); otherwise the saver owns it.
                    if (::fchown(fd_.get(), existing->owner, existing->group) != 0)
                        (void)::fchown(fd_.get(), static_cast<uid_t>(-1), existing->group);
                    if (::fchmod(fd_.get(), existing->mode) != 0) throw IoError::from_os_error(errno);
                }
                return;
            }
            if (errno != EEXIST) throw IoError::from_os_error(errno);
        }
        throw IoError::from_os_error(EEXIST);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        fd_ = UniqueFd();
        if (!path_.empty()) ::unlink(path_.c_str());
    }

    int fd() const { return fd_.get(); }

    // Flushes, closes and renames over target; afterwards there is nothing left to remove.
    void commit(const std::string& target, const std::string& folder) {
        if (::fsync(fd_.get()) != 0) throw IoError::from_os_error(errno);
        if (!fd_.close()) throw IoError::from_os_error(errno);
        if (::rename(path_.c_str(), target.c_str()) != 0) throw IoError::from_os_error(errno);
        path_.clear();
        sync_folder(folder);
    }

private:
    std::string path_;
    UniqueFd fd_;
};

// Replaces the content of an existing file in place, keeping its inode: its mode, owner, links and extended
// attributes stay. Room for the new content is reserved first where the file system can, so a full disk
// fails before the old content is touched.
void overwrite_in_place(const std::string& file, const ByteBuffer& bytes) {
    const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd) throw IoError::from_os_error(errno);
    if (bytes.size > 0) {
        const int reserved = ::posix_fallocate(fd.get(), 0, static_cast<off_t>(bytes.size));
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) throw IoError::from_os_error(reserved);
    }
    write_all(fd.get(), bytes);
    if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size)) != 0) throw IoError::from_os_error(errno);
    if (::fsync(fd.get()) != 0) throw IoError::from_os_error(errno);
}

}  // namespace

bool path_exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void replace_file(const std::string& path, const ByteBuffer& bytes) {
    const auto target = save_target(destination(path));
    if (!target) throw IoError::from_os_error(EISDIR);

    // Replacing keeps what a plain overwrite would: a folder or a read-only file refuses, the bits stay.
    std::optional<Existing> existing;
    struct stat st {};
    if (::stat(target->file.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw IoError::from_os_error(EISDIR);
        if (::faccessat(AT_FDCWD, target->file.c_str(), W_OK, AT_EACCESS) != 0) throw IoError::from_os_error(errno);
        existing = Existing{static_cast<mode_t>(st.st_mode & 0777), st.st_uid, st.st_gid, st.st_nlink};
    }
    // A file with other names keeps them only if its own content changes; a rename would part them.
    if (existing && existing->links > 1) return overwrite_in_place(target->file, bytes);

    std::optional<TemporaryFile> temporary;
    try {
        temporary.emplace(target->folder, existing);
    } catch (const IoError& error) {
        // A folder that takes no new file still lets a writable file in it be overwritten.
        if (existing && (error.code() == EACCES || error.code() == EPERM))
            return overwrite_in_place(target->file, bytes);
        throw;
    }
    write_all(temporary->fd(), bytes);
    temporary->commit(target->file, target->folder);
}

}  // namespace ovelo
