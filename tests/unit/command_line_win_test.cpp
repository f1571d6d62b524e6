// The Windows command line: split by the system's rules, converted to UTF-8, the program's path dropped and
// an argument that cannot be text left out.
#include "host/command_line_win.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/command_line.hpp"

namespace ovelo {
namespace {

using List = std::vector<std::string>;

TEST(WindowsCommandLine, SplitsConvertsAndDropsTheProgram) {
    const struct {
        const wchar_t* line;
        List arguments;
    } cases[] = {
        {L"ovelo.exe", {}},
        // The program's own path never counts, even when it looks like a PDF.
        {L"C:\\opt\\viewer.pdf x.pdf", {"x.pdf"}},
        {L"\"C:\\Program Files\\Ovelo\\ovelo.exe\" \"C:\\My Documents\\a.pdf\" b.PDF",
         {"C:\\My Documents\\a.pdf", "b.PDF"}},
        // Quotes and backslashes as the system reads them: 2n backslashes before a quote are n, and the quote
        // delimits; a lone backslash stays.
        {L"ovelo.exe \"a\\\\\"b.pdf c\\d.pdf \"\"", {"a\\b.pdf", "c\\d.pdf", ""}},
        // Text beyond ASCII arrives as UTF-8: é, a CJK character, and an emoji (a surrogate pair).
        {L"ovelo.exe caf\u00e9.pdf \u6587.pdf \U0001F600.pdf",
         {"caf\xC3\xA9.pdf", "\xE6\x96\x87.pdf", "\xF0\x9F\x98\x80.pdf"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(arguments_after_program(c.line), c.arguments);
    }
}

TEST(WindowsCommandLine, LeavesOutArgumentsThatAreNotUtf16) {
    // A lone high surrogate, a lone low one, and a pair in the wrong order cannot be text; the arguments around
    // them keep their order.
    const std::wstring line = std::wstring(L"ovelo.exe a.pdf ") + wchar_t(0xD800) + L".pdf " + wchar_t(0xDC00) +
                              L".pdf " + wchar_t(0xDC00) + wchar_t(0xD800) + L".pdf b.pdf";
    EXPECT_EQ(arguments_after_program(line.c_str()), (List{"a.pdf", "b.pdf"}));
    // Even the program's own path may be broken; it is dropped all the same, and nothing shifts into its place.
    const std::wstring broken_program = std::wstring(L"ovel") + wchar_t(0xD800) + L".exe first.pdf";
    EXPECT_EQ(arguments_after_program(broken_program.c_str()), List{"first.pdf"});
}

TEST(WindowsCommandLine, IsTheProcesssOwnWideCommandLine) {
    // Whatever this test program was started with, the arguments come from GetCommandLineW, not from argv.
    EXPECT_EQ(command_line_arguments(0, nullptr), arguments_after_program(GetCommandLineW()));
}

}  // namespace
}  // namespace ovelo
