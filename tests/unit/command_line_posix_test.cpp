#include "host/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovelo {
namespace {

TEST(CommandLineArguments, AreArgvAfterTheProgramsOwnPathUnchanged) {
    using List = std::vector<std::string>;
    const auto arguments = [](std::vector<const char*> argv) {
        return command_line_arguments(static_cast<int>(argv.size()), argv.data());
    };
    EXPECT_EQ(arguments({"ovelo"}), List{});
    // The program's own path never counts, even when it looks like a PDF.
    EXPECT_EQ(arguments({"/opt/viewer.pdf", "x.pdf"}), List{"x.pdf"});
    // Bytes that are not UTF-8 are passed on; the pending list makes text of them.
    EXPECT_EQ(arguments({"ovelo", "caf\xE9.pdf", "", "a b.pdf"}), (List{"caf\xE9.pdf", "", "a b.pdf"}));
}

}  // namespace
}  // namespace ovelo
