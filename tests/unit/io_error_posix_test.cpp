/*
 * Checks that system error codes become the C locale's message followed by the code, even when the
 * process runs in another language.
 */
#include "host/io_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "host_test_support.hpp"

namespace ovelo {
namespace {

TEST(IoErrorText, SystemMessageInTheCLocaleWithTheCode) {
    const std::pair<int, const char*> cases[] = {
        {ENOENT, "No such file or directory (os error 2)"}, {EACCES, "Permission denied (os error 13)"},
        {ENOTDIR, "Not a directory (os error 20)"},         {EISDIR, "Is a directory (os error 21)"},
        {ENOSPC, "No space left on device (os error 28)"},  {EROFS, "Read-only file system (os error 30)"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(io_error_text(code), text) << code;
}

TEST(IoErrorText, IgnoresTheUsersLocale) {
    // Compile a French locale into a scratch folder, so the check does not depend on installed locales.
    test::TempDir locales;
    // The folder path is quoted for the shell, and the output is discarded because the exit status
    // alone decides whether to skip.
    const std::string compile = "localedef -i fr_FR -f UTF-8 '" + (locales / "fr_FR.UTF-8") + "' >/dev/null 2>&1";
    if (std::system(compile.c_str()) != 0) GTEST_SKIP() << "localedef cannot build fr_FR.UTF-8";
    ::setenv("LOCPATH", locales.path().c_str(), 1);
    const bool switched = std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
    // Shows whether the switch really changed the system's messages; without that, the final check
    // would pass whatever the locale did.
    const std::string localised = std::strerror(ENOENT);
    const std::string text = io_error_text(ENOENT);
    // The locale is process-wide, so it is reset before the skip or the check below can end the
    // test.
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    if (!switched || localised == "No such file or directory") GTEST_SKIP() << "no French system messages here";
    EXPECT_EQ(text, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace ovelo
