/*
 * Converts between UTF-8 and UTF-16 with two system calls each way: the first measures the result,
 * the second fills a string of that size. Ill-formed input makes the measuring call return 0,
 * which one direction throws as an IoError and the other returns as nothing.
 */
#include "host/utf16_win.hpp"

#include <windows.h>

#include <climits>

#include "host/io_error.hpp"

namespace ovelo {

std::wstring utf16_from_utf8(std::string_view text) {
    // The system call fails on a zero length, so empty text is answered before it.
    if (text.empty()) return {};
    if (text.size() > INT_MAX) throw IoError::from_os_error(ERROR_BUFFER_OVERFLOW);
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length == 0) throw IoError::from_os_error(static_cast<int>(GetLastError()));
    // An explicit size was passed, so length counts no terminating zero: the two bytes of U+00E9
    // give 1.
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

std::optional<std::string> utf8_from_utf16(std::wstring_view text) {
    if (text.empty()) return std::string();
    if (text.size() > INT_MAX) return std::nullopt;
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length == 0) return std::nullopt;
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

}  // namespace ovelo
