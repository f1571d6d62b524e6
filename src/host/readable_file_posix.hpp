// A file open for reading, as read_pdf opens it: the host opens one, or receives one the host opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/document_limit.hpp"
#include "host/shell.hpp"
#include "host/unique_fd_posix.hpp"

namespace ovelo {

struct ReadableFile {
    UniqueFd fd;
    bool regular = false;  // a regular file gives its length up front; pipes and devices are read to their end
    std::size_t size = 0;  // the length when it was opened; 0 unless regular
};

// Opens path for reading only (others keep every access to it). Throws IoError.
ReadableFile open_readable(const std::string& path);

// Describes a descriptor opened elsewhere, which it takes. Throws IoError.
ReadableFile readable(UniqueFd fd);

// Up to size bytes from the file's current position, 0 only at its end; one read, retried when a signal
// interrupts it. Throws IoError.
std::size_t read_some(const ReadableFile& file, std::uint8_t* into, std::size_t size);

// Everything from the file's current position to its end, in one buffer sized from its length. Throws IoError,
// "out of memory" included, and too_large_text when there is more than largest.
ByteBuffer read_all(const ReadableFile& file, std::size_t largest = k_largest_document);

// Fills into with the file's first size bytes, in up to `parts` parts read at once: a large buffer that is new
// fills several times faster when several threads take the faults of its pages. Returns how many bytes from the
// start came before the file's end (fewer than size when it has shrunk), and leaves the file's position right
// after them. Throws IoError.
std::size_t fill_from_start(const ReadableFile& file, std::uint8_t* into, std::size_t size, unsigned parts);

}  // namespace ovelo
