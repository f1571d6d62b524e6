/*
 * Checks, converts and trims byte strings that may not be valid UTF-8, with simdjson's validator
 * deciding what is well formed. The helpers measure one candidate character at an end of the view
 * and return its length, or 0 when it does not qualify. The loops built on them cut off that many
 * bytes and go on: for trimming, 0 ends the loop, while text_of_name takes it as one stray byte to
 * convert.
 */
#include "host/utf8.hpp"

#include <simdjson.h>

#include <cstdint>
#include <optional>

namespace ovelo {
namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Every White_Space character encodes in at most three bytes.
constexpr std::size_t longest_white_space = 3;

// Decodes the one well-formed character that is exactly `bytes`, or returns nothing.
std::optional<char32_t> decode_exactly(std::string_view bytes) {
    // Validating first lets the lead byte alone give the length below: overlong forms, surrogates
    // and stray continuation bytes are already refused.
    if (bytes.empty() || !simdjson::validate_utf8(bytes.data(), bytes.size())) return std::nullopt;
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Valid text can still hold several characters: "ab" has length 1 but size 2, and is refused.
    if (length != bytes.size()) return std::nullopt;
    char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    // C2 A0 gives 0x02 from the lead, then (0x02 << 6) | 0x20 = 0xA0.
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<std::uint8_t>(bytes[i]) & 0x3F);
    return c;
}

bool is_continuation(char byte) { return (static_cast<std::uint8_t>(byte) & 0xC0) == 0x80; }

// Length of the white space character at the start of text, or 0.
std::size_t leading_white_space(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t length = 1;
    // A four-byte character is cut at three bytes here and fails to decode, so it counts as no
    // white space.
    const bool multi_byte = static_cast<std::uint8_t>(text[0]) >= 0xC0;
    while (multi_byte && length < text.size() && length < longest_white_space && is_continuation(text[length]))
        ++length;
    const auto c = decode_exactly(text.substr(0, length));
    return c && is_white_space(*c) ? length : 0;
}

// Length of the white space character at the end of text, or 0.
std::size_t trailing_white_space(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t length = 1;
    // Steps back to the lead byte: for a text ending in C2 A0, A0 raises length to 2 and C2 stops
    // the loop.
    while (length < text.size() && length < longest_white_space && is_continuation(text[text.size() - length]))
        ++length;
    const auto c = decode_exactly(text.substr(text.size() - length));
    return c && is_white_space(*c) ? length : 0;
}

// Length of the well-formed character at the start of bytes, or 0.
std::size_t leading_character(std::string_view bytes) {
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC2 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
    return length && length <= bytes.size() && decode_exactly(bytes.substr(0, length)) ? length : 0;
}

}  // namespace

std::string text_of_name(std::string_view name) {
    std::string text;
    text.reserve(name.size());
    while (!name.empty()) {
        std::size_t length = leading_character(name);
        if (length) {
            text.append(name.substr(0, length));
        } else {
            const auto byte = static_cast<std::uint8_t>(name[0]);
            // ASCII bytes decode above, so only 0x80 and up get here and two bytes suffice: 0xE9
            // gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
            length = 1;
        }
        name.remove_prefix(length);
    }
    return text;
}

bool is_valid_utf8(std::string_view text) { return simdjson::validate_utf8(text.data(), text.size()); }

std::string_view trim_white_space(std::string_view text) {
    while (const std::size_t n = leading_white_space(text)) text.remove_prefix(n);
    while (const std::size_t n = trailing_white_space(text)) text.remove_suffix(n);
    return text;
}

}  // namespace ovelo
