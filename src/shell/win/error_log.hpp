// Standard error of a GUI program goes nowhere a user can find it: what the program writes there also goes
// to a small log file in its profile folder (the last one kept beside it once it grows past a limit) and to
// the debugger's output. Wherever standard error did lead (a console, a test's pipe), it still leads there.
#pragma once

#include <cstdint>
#include <string>

namespace ovelo::win {

inline constexpr wchar_t k_log_file_name[] = L"ovelo.log";
inline constexpr std::uint64_t k_log_limit_bytes = 256u * 1024;

// Once, before anything is written to standard error; the folder is made when it is missing. Failing to set
// it up leaves standard error as it was.
void start_error_log(const std::wstring& folder);

}  // namespace ovelo::win
