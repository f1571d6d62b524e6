// UTF-8 checks and the white space trim used on names from the page and the command line.
#pragma once

#include <string_view>

namespace ovelo {

bool is_valid_utf8(std::string_view text);

// text without leading and trailing characters of the Unicode White_Space property. A byte sequence that is
// not valid UTF-8 is never white space, so trimming stops there.
std::string_view trim_white_space(std::string_view text);

}  // namespace ovelo
