// Strict RFC 4648 base64 (standard alphabet, padding required, zero trailing bits, nothing skipped).
#pragma once

#include <stdexcept>
#include <string_view>

#include "host/shell.hpp"

namespace ovelo {

// The first fault found, as its finished text ("Invalid symbol 61, offset 2.", "Invalid padding", ...).
class Base64Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes text in one pass into one buffer; throws Base64Error, or std::bad_alloc when memory runs out.
ByteBuffer decode_base64(std::string_view text);

}  // namespace ovelo
