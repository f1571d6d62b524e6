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

// A temporary file beside the destination, removed again unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& folder) {
        for (int attempt = 0; attempt < temporary_name_attempts; ++attempt) {
            std::string candidate = temporary_path(folder);
            // 0666 so the kernel applies the umask (and any default ACL) as for any new file.
            UniqueFd fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (fd) {
                path_ = std::move(candidate);
                fd_ = std::move(fd);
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

    void write_all(const ByteBuffer& bytes) {
        const std::uint8_t* next = bytes.data.get();
        std::size_t left = bytes.size;
        while (left > 0) {
            const ssize_t n = ::write(fd_.get(), next, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw IoError::from_os_error(errno);
            }
            if (n == 0) throw IoError(std::string(short_write_text));
            next += n;
            left -= static_cast<std::size_t>(n);
        }
    }

    // Flushes, closes and renames over target; afterwards there is nothing left to remove.
    void commit(const std::string& target) {
        if (::fsync(fd_.get()) != 0) throw IoError::from_os_error(errno);
        if (!fd_.close()) throw IoError::from_os_error(errno);
        if (::rename(path_.c_str(), target.c_str()) != 0) throw IoError::from_os_error(errno);
        path_.clear();
    }

private:
    std::string path_;
    UniqueFd fd_;
};

}  // namespace

bool path_exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

void replace_file(const std::string& path, const ByteBuffer& bytes) {
    const auto target = save_target(destination(path));
    if (!target) throw IoError::from_os_error(EISDIR);

    // Replacing keeps what a plain overwrite would: a folder or a read-only file refuses, the bits stay.
    std::optional<mode_t> kept_mode;
    struct stat st {};
    if (::stat(target->file.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw IoError::from_os_error(EISDIR);
        if (::faccessat(AT_FDCWD, target->file.c_str(), W_OK, AT_EACCESS) != 0) throw IoError::from_os_error(errno);
        kept_mode = st.st_mode & 0777;  // rwx only: never carry set-id bits to a new owner
    }

    TemporaryFile temporary(target->folder);
    temporary.write_all(bytes);
    if (kept_mode && ::fchmod(temporary.fd(), *kept_mode) != 0) throw IoError::from_os_error(errno);
    temporary.commit(target->file);
}

}  // namespace ovelo
