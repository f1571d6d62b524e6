// UTF-8 checks and the white space trim used on names from the page and the command line.
#pragma once

#include <string>
#include <string_view>

namespace ovelo {

bool is_valid_utf8(std::string_view text);

// A file name as text: its valid UTF-8 sequences as they are, every other byte as the ISO 8859-1 character of
// its value (0xE9 becomes "é"), since a name that is not UTF-8 is most often in that older encoding. Valid UTF-8
// comes back unchanged; ASCII bytes, separators and dots included, are never changed.
std::string text_of_name(std::string_view name);

// text without leading and trailing characters of the Unicode White_Space property. A byte sequence that is
// not valid UTF-8 is never white space, so trimming stops there.
std::string_view trim_white_space(std::string_view text);

}  // namespace ovelo
