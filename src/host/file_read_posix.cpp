/*
 * Opens a file and reads it, either onward from the descriptor's position to the end or, into a
 * caller's buffer, in parts by several threads from the start. The length comes from fstat and is
 * known only for regular files; others count as 0. The threaded fill uses pread, so it needs a
 * seekable file, and it moves the position only once done, so that a sequential read can carry on
 * from there.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "host/file_read.hpp"
#include "host/io_error.hpp"
#include "host/read_to_end.hpp"
#include "host/readable_file_posix.hpp"

namespace ovelo {

ReadableFile open_readable(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) throw IoError::from_os_error(errno);
    return readable(std::move(fd));
}

ReadableFile readable(UniqueFd fd) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw IoError::from_os_error(errno);
    const bool regular = S_ISREG(st.st_mode);
    return ReadableFile{std::move(fd), regular, regular ? static_cast<std::size_t>(st.st_size) : 0};
}

std::size_t read_some(const ReadableFile& file, std::uint8_t* into, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(file.fd.get(), into, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw IoError::from_os_error(errno);
    }
}

ByteBuffer read_all(const ReadableFile& file, std::size_t largest) {
    return read_to_end(
        file.size, [&file](std::uint8_t* into, std::size_t size) { return read_some(file, into, size); }, largest);
}

namespace {

// One part: bytes [from, to) of the file, read with pread so the parts do not share a position.
struct Part {
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t got = 0;
    std::exception_ptr failure;
};

void read_part(int fd, std::uint8_t* into, Part& part) {
    try {
        while (part.from + part.got < part.to) {
            const std::size_t at = part.from + part.got;
            const ssize_t n = ::pread(fd, into + at, part.to - at, static_cast<off_t>(at));
            // The file ended early: got stays short with no failure set, which tells the caller
            // where to stop counting.
            if (n == 0) return;
            if (n > 0) {
                part.got += static_cast<std::size_t>(n);
            } else if (errno != EINTR) {
                throw IoError::from_os_error(errno);
            }
        }
    } catch (...) {
        // An exception leaving a helper thread would end the program, so it is kept for the caller
        // to rethrow.
        part.failure = std::current_exception();
    }
}

}  // namespace

std::size_t fill_from_start(const ReadableFile& file, std::uint8_t* into, std::size_t size, unsigned parts) {
    // Parts smaller than this gain nothing from a thread of their own.
    constexpr std::size_t k_smallest_part = 16u << 20;
    // 40 MiB with parts 4 gives 2 parts of 20 MiB; parts 0 counts as 1, keeping the clamp's bounds
    // in order.
    const std::size_t count = std::clamp<std::size_t>(size / k_smallest_part, 1, std::max(parts, 1u));
    std::vector<Part> split(count);
    for (std::size_t i = 0; i < count; ++i) {
        split[i].from = size / count * i;
        // The last part also takes the remainder of the division.
        split[i].to = i + 1 == count ? size : size / count * (i + 1);
    }
    {
        // Leaving this block joins the helpers, so split is read only after they finish.
        std::vector<std::jthread> helpers;
        for (std::size_t i = 1; i < count; ++i) {
            helpers.emplace_back(read_part, file.fd.get(), into, std::ref(split[i]));
        }
        read_part(file.fd.get(), into, split[0]);
    }
    // The bytes count up to the first part the file's end cut short, as one read from the start would give them.
    std::size_t filled = 0;
    for (const Part& part : split) {
        if (part.failure) std::rethrow_exception(part.failure);
        filled += part.got;
        if (part.from + part.got < part.to) break;
    }
    // pread left the position alone; set it just past the counted bytes.
    if (::lseek(file.fd.get(), static_cast<off_t>(filled), SEEK_SET) < 0) throw IoError::from_os_error(errno);
    return filled;
}

ByteBuffer read_whole_file(const std::string& path) { return read_all(open_readable(path)); }

}  // namespace ovelo
