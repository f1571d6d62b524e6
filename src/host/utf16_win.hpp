// Text between the host's UTF-8 and the UTF-16 that Windows' wide functions take and give.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovelo {

// Throws IoError ("No mapping for the Unicode character ...") when text is not valid UTF-8.
std::wstring utf16_from_utf8(std::string_view text);

// None when text is not valid UTF-16 (a lone surrogate).
std::optional<std::string> utf8_from_utf16(std::wstring_view text);

}  // namespace ovelo
