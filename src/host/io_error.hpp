// The text a failed file operation reports to the page.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace ovelo {

inline constexpr std::string_view out_of_memory_text = "out of memory";
inline constexpr std::string_view short_write_text = "failed to write whole buffer";
// A save onto something that is not a plain file (a pipe, a device, a socket), refused before it is opened.
inline constexpr std::string_view not_regular_file_text = "not a regular file";
// A document longer than the page can hold (document_limit.hpp).
inline constexpr std::string_view too_large_text = "file too large";

// The system's message for an operating-system error code (errno on POSIX, GetLastError's code on Windows),
// without trailing white space, then " (os error N)".
std::string io_error_text(int code);

// A file operation's failure, carrying its finished text and, when the system gave one, its code.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    static IoError from_os_error(int code) {
        IoError error(io_error_text(code));
        error.code_ = code;
        return error;
    }
    int code() const { return code_; }  // 0 when the failure is not the system's

private:
    int code_ = 0;
};

}  // namespace ovelo
