/*
 * Converts a path to UTF-16 and, only when it reaches the classic limit, resolves it and adds a
 * prefix.
 */
#include "host/long_path_win.hpp"

#include <windows.h>

#include "host/io_error.hpp"
#include "host/utf16_win.hpp"

namespace ovelo {

std::wstring system_path(std::string_view path) {
    std::wstring wide = utf16_from_utf8(path);
    const bool device = wide.size() >= 4 && wide[0] == L'\\' && wide[1] == L'\\' &&
                        (wide[2] == L'?' || wide[2] == L'.') && wide[3] == L'\\';
    // MAX_PATH counts the terminating NUL, so 259 characters still fit and 260 do not.
    if (wide.size() < MAX_PATH || device) return wide;
    // The prefix turns the system's own clean-up off (separators, "." and ".." components), so it is done here.
    DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) throw IoError::from_os_error(static_cast<int>(GetLastError()));
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (size == 0 || size >= full.size()) throw IoError::from_os_error(static_cast<int>(GetLastError()));
    // The sizing call counted the NUL, the second did not: 301, then 300.
    full.resize(size);
    // \\server\share\x becomes \\?\UNC\server\share\x.
    if (full.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + full.substr(2);
    return LR"(\\?\)" + full;
}

}  // namespace ovelo
