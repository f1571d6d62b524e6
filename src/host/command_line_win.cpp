#include "host/command_line_win.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "host/command_line.hpp"
#include "host/utf16_win.hpp"

namespace ovelo {

std::vector<std::string> arguments_after_program(const wchar_t* command_line) {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(command_line, &count);
    if (!wide) return arguments;
    for (int i = 1; i < count; ++i) {
        if (auto utf8 = utf8_from_utf16(wide[i])) arguments.push_back(std::move(*utf8));
    }
    LocalFree(wide);
    return arguments;
}

std::vector<std::string> command_line_arguments(int /*argc*/, const char* const* /*argv*/) {
    // The C runtime's argv went through the ANSI code page and may have lost characters; the wide line has all.
    return arguments_after_program(GetCommandLineW());
}

}  // namespace ovelo
