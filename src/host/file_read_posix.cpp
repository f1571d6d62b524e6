#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/file_read.hpp"
#include "host/io_error.hpp"
#include "host/read_to_end.hpp"
#include "host/unique_fd_posix.hpp"

namespace ovelo {

ByteBuffer read_whole_file(const std::string& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) throw IoError::from_os_error(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw IoError::from_os_error(errno);

    // Regular files give their length up front; pipes and devices report 0 and are read until their end.
    const std::size_t expected = S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
    // One read, retried when a signal interrupts it.
    return read_to_end(expected, [&fd](std::uint8_t* into, std::size_t size) {
        for (;;) {
            const ssize_t n = ::read(fd.get(), into, size);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) throw IoError::from_os_error(errno);
        }
    });
}

}  // namespace ovelo
