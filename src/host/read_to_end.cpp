#include "host/read_to_end.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "host/io_error.hpp"

namespace ovelo {
namespace {

std::unique_ptr<std::uint8_t[]> allocate(std::size_t size) {
    std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[size]);
    if (!data) throw IoError(std::string(out_of_memory_text));
    return data;
}

// Fills into with up to size bytes, stopping early only at the end; returns how many came.
std::size_t fill(std::uint8_t* into, std::size_t size, const ReadSome& read_some) {
    std::size_t filled = 0;
    while (filled < size) {
        const std::size_t n = read_some(into + filled, size - filled);
        if (n == 0) break;
        filled += n;
    }
    return filled;
}

IoError too_large() { return IoError(std::string(too_large_text)); }

}  // namespace

ByteBuffer read_to_end(std::size_t expected_size, const ReadSome& read_some, std::size_t largest) {
    if (expected_size > largest) throw too_large();
    std::size_t capacity = expected_size;
    ByteBuffer buffer{allocate(capacity), 0};
    for (;;) {
        buffer.size += fill(buffer.data.get() + buffer.size, capacity - buffer.size, read_some);
        if (buffer.size < capacity) break;  // the file shrank, or was never as long as reported
        // Full: probe for more, so the common case never copies.
        std::uint8_t probe[16384];
        const std::size_t n = read_some(probe, sizeof probe);
        if (n == 0) break;
        if (n > largest - buffer.size) throw too_large();
        capacity = std::min(std::max(capacity * 2, buffer.size + sizeof probe), largest);
        auto grown = allocate(capacity);
        std::memcpy(grown.get(), buffer.data.get(), buffer.size);
        std::memcpy(grown.get() + buffer.size, probe, n);
        buffer.data = std::move(grown);
        buffer.size += n;
    }
    return buffer;
}

}  // namespace ovelo
