// Percent-decoding of URI components (RFC 3986): "%2E" becomes ".".
#pragma once

#include <string>
#include <string_view>

namespace ovelo {

// Each "%" followed by two hex digits (either case) becomes that byte; a "%" without two hex digits
// after it stays as it is. "+" is not a space here: this decodes paths, not form data.
std::string percent_decode(std::string_view text);

}  // namespace ovelo
