/*
 * Checks an address against the navigation rules and asks the system to open it; a refusal or a
 * failure is only printed on standard error, and the caller is not told.
 */
#include "shell/win/open_outside.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/navigation.hpp"
#include "host/utf16_win.hpp"

namespace ovelo::win {

void open_outside(std::string_view uri) {
    // The %s below needs a terminated string, which a string_view does not promise.
    const std::string text(uri);
    if (!may_open_outside(uri)) {
        std::fprintf(stderr, "not opening %s outside: not a web or mail address\n", text.c_str());
        return;
    }
    const auto result = reinterpret_cast<std::intptr_t>(
        ShellExecuteW(nullptr, L"open", utf16_from_utf8(uri).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32.
    if (result <= 32)
        std::fprintf(stderr, "cannot open %s: error %lld\n", text.c_str(), static_cast<long long>(result));
}

}  // namespace ovelo::win
