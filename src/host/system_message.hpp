// The operating system's own wording for an error code; io_error_text builds the page's text from it.
#pragma once

#include <string>

namespace ovelo {

// The message exactly as the system gives it (trailing line breaks included); empty when it has none.
std::string system_message(int code);

}  // namespace ovelo
