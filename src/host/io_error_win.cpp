#include <windows.h>

#include "host/system_message.hpp"
#include "host/utf16_win.hpp"

namespace ovelo {

// In the user's language, as the rest of the system speaks to them.
std::string system_message(int code) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0) return {};
    std::string message = utf8_from_utf16({text, length}).value_or(std::string());
    LocalFree(text);
    return message;
}

}  // namespace ovelo
