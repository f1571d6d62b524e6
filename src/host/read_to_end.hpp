// The whole-file read's buffer rules, shared by the platforms' file readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "host/document_limit.hpp"
#include "host/shell.hpp"

namespace ovelo {

// Reads up to size bytes into into; 0 only at the end. Throws IoError.
using ReadSome = std::function<std::size_t(std::uint8_t* into, std::size_t size)>;

// Everything read_some gives until its end, in one buffer sized from expected_size (the file's length, 0 when
// unknown) that grows only when more arrives, never beyond largest. Throws IoError, "out of memory" included,
// and too_large_text as soon as the length or the bytes come to more than largest (a device such as /dev/zero,
// a pipe that never ends), before any memory is taken for what lies beyond.
ByteBuffer read_to_end(std::size_t expected_size, const ReadSome& read_some, std::size_t largest = k_largest_document);

}  // namespace ovelo
