/*
 * Turns what COM calls hand back into UTF-8 text: strings they allocated, and failure codes as
 * readable messages.
 */
#include "shell/win/com_text.hpp"

#include <cstdio>
#include <string_view>

#include "host/system_message.hpp"
#include "host/utf16_win.hpp"
#include "host/utf8.hpp"

namespace ovelo::win {

std::optional<std::string> take_co_task_text(LPWSTR text) {
    if (!text) return std::nullopt;
    auto utf8 = utf8_from_utf16(text);
    CoTaskMemFree(text);
    return utf8;
}

std::string hresult_text(HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    const std::string message = system_message(static_cast<int>(hr));
    const std::string_view trimmed = trim_white_space(message);
    // When system_message gives nothing but white space the code stands alone, as in "error
    // 0x8004ABCD".
    if (trimmed.empty()) return std::string("error ") + code;
    return std::string(trimmed) + " (" + code + ")";
}

}  // namespace ovelo::win
