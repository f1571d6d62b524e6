// The header text a web-view response is created with (CreateWebResourceResponse takes the raw block).
// Toolkit-free, so the exact text is unit-tested.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovelo::win {

struct Header {
    std::string_view name;
    std::string_view value;
};

// "Name: value" lines joined by CR LF. Throws std::invalid_argument for a header that would break the block:
// a line break or NUL anywhere, or a name that is empty or holds a colon or a space.
std::string header_block(const std::vector<Header>& headers);

// A reply's headers: its content type, when allow_origin is not empty the CORS answer for that origin, and
// when link is not empty a Link header with that value.
std::string reply_headers(std::string_view content_type, std::string_view allow_origin, std::string_view link = {});

// The answer to a CORS preflight from allow_origin: the bridge's methods and its one request header.
std::string preflight_headers(std::string_view allow_origin);

}  // namespace ovelo::win
