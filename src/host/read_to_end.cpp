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

}  // namespace

ByteBuffer read_to_end(std::size_t expected_size, const ReadSome& read_some) {
    std::size_t capacity = expected_size;
    ByteBuffer buffer{allocate(capacity), 0};
    for (;;) {
        if (buffer.size < capacity) {
            const std::size_t n = read_some(buffer.data.get() + buffer.size, capacity - buffer.size);
            if (n == 0) break;  // the file shrank, or was never as long as reported
            buffer.size += n;
            continue;
        }
        // Full: probe for more, so the common case never copies.
        std::uint8_t probe[16384];
        const std::size_t n = read_some(probe, sizeof probe);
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
