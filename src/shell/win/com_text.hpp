// Text that crosses the COM boundary: strings the web view allocates for us, and failure codes.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace ovelo::win {

// Takes a string the callee allocated with CoTaskMemAlloc (get_Source, get_Uri, GetHeader, ...), frees it
// and answers it as UTF-8; none when it is null or not valid UTF-16.
std::optional<std::string> take_co_task_text(LPWSTR text);

// The system's message for hr, then its code: "The system cannot find the file specified. (0x80070002)".
std::string hresult_text(HRESULT hr);

}  // namespace ovelo::win
