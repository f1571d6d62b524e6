/*
 * Builds the raw header text for replies and preflights; both collect name and value pairs and
 * leave the checking and joining to header_block.
 */
#include "shell/win/response_headers.hpp"

#include <stdexcept>

namespace ovelo::win {
namespace {

constexpr std::string_view k_allow_origin = "Access-Control-Allow-Origin";

// The length 3 is spelled out because a view made from the literal alone would end at the NUL and
// never look for it.
bool breaks_block(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; }

}  // namespace

std::string header_block(const std::vector<Header>& headers) {
    std::string block;
    for (const auto& [name, value] : headers) {
        if (name.empty() || breaks_block(name) || name.find_first_of(": ") != name.npos || breaks_block(value))
            throw std::invalid_argument("not a header: " + std::string(name));
        // The separator goes before each header but the first, so the block does not end in CR LF
        // and an empty list gives an empty string.
        if (!block.empty()) block += "\r\n";
        block.append(name).append(": ").append(value);
    }
    return block;
}

std::string reply_headers(std::string_view content_type, std::string_view allow_origin, std::string_view link) {
    std::vector<Header> headers{{"Content-Type", content_type}};
    if (!allow_origin.empty()) headers.push_back({k_allow_origin, allow_origin});
    if (!link.empty()) headers.push_back({"Link", link});
    return header_block(headers);
}

std::string preflight_headers(std::string_view allow_origin) {
    return header_block({{k_allow_origin, allow_origin},
                         {"Access-Control-Allow-Methods", "GET, POST"},
                         {"Access-Control-Allow-Headers", "Content-Type"}});
}

}  // namespace ovelo::win
