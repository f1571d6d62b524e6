#include "host/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "host/io_error.hpp"
#include "host/unique_fd.hpp"

namespace ovelo {
namespace {

std::unique_ptr<std::uint8_t[]> allocate(std::size_t size) {
    std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[size]);
    if (!data) throw IoError(std::string(out_of_memory_text));
    return data;
}

// One read, retried when a signal interrupts it.
std::size_t read_some(int fd, std::uint8_t* into, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw IoError::from_errno(errno);
    }
}

}  // namespace

ByteBuffer read_whole_file(const std::string& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) throw IoError::from_errno(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw IoError::from_errno(errno);

    // Regular files give their length up front; pipes and devices report 0 and are read until their end.
    std::size_t capacity = S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
    ByteBuffer buffer{allocate(capacity), 0};
    for (;;) {
        if (buffer.size < capacity) {
            const std::size_t n = read_some(fd.get(), buffer.data.get() + buffer.size, capacity - buffer.size);
            if (n == 0) break;  // the file shrank, or was never as long as reported
            buffer.size += n;
            continue;
        }
        // Full: probe for more, so the common case never copies.
        std::uint8_t probe[16384];
        const std::size_t n = read_some(fd.get(), probe, sizeof probe);
        if (n == 0) break;
        capacity = std::max(capacity * 2, buffer.size + sizeof probe);
        auto grown = allocate(capacity);
        std::memcpy(grown.get(), buffer.data.get(), buffer.size);
        std::memcpy(grown.get() + buffer.size, probe, n);
        buffer.data = std::move(grown);
        buffer.size += n;
    }
    return buffer;
}

}  // namespace ovelo
