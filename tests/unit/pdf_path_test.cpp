#include "host/pdf_path.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ovelo {
namespace {

struct PathCase {
    std::string path;
    std::optional<std::string> name;
    bool pdf;
    std::string forced;
};

class PathRule : public testing::TestWithParam<PathCase> {};

TEST_P(PathRule, NameRuleAndForcedExtension) {
    const PathCase& c = GetParam();
    const auto name = file_name(c.path);
    EXPECT_EQ(name ? std::optional<std::string>(*name) : std::nullopt, c.name);
    EXPECT_EQ(is_pdf_path(c.path), c.pdf);
    EXPECT_EQ(force_pdf_extension(c.path), c.forced);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathRule,
    testing::Values(
        PathCase{"a.pdf", "a.pdf", true, "a.pdf"}, PathCase{"..pdf", "..pdf", true, "..pdf"},
        PathCase{".pdf", ".pdf", false, ".pdf.pdf"}, PathCase{"a.pdf.", "a.pdf.", false, "a.pdf.pdf"},
        PathCase{"dir/x.pdf/", "x.pdf", true, "dir/x.pdf/"}, PathCase{"dir.pdf/x", "x", false, "dir.pdf/x.pdf"},
        PathCase{"archive.tar.gz", "archive.tar.gz", false, "archive.tar.pdf"},
        PathCase{"notes.", "notes.", false, "notes.pdf"}, PathCase{"notes", "notes", false, "notes.pdf"},
        PathCase{"a/.", "a", false, "a.pdf"}, PathCase{"/", std::nullopt, false, "/"},
        PathCase{".", std::nullopt, false, "."}, PathCase{"..", std::nullopt, false, ".."},
        PathCase{"a/..", std::nullopt, false, "a/.."}, PathCase{"", std::nullopt, false, ""},
        PathCase{"C:\\docs\\Report.Pdf", "C:\\docs\\Report.Pdf", true, "C:\\docs\\Report.Pdf"},
        // More of the rule: case folding of ASCII only, inner dots, what does not count as "pdf".
        PathCase{"a.PDF", "a.PDF", true, "a.PDF"}, PathCase{"a.b.pdf", "a.b.pdf", true, "a.b.pdf"},
        PathCase{"a.pdf ", "a.pdf ", false, "a.pdf"}, PathCase{"a.pdfx", "a.pdfx", false, "a.pdf"},
        PathCase{"a", "a", false, "a.pdf"}, PathCase{"a.pdf.bak", "a.pdf.bak", false, "a.pdf.pdf"},
        PathCase{"a.pdf\xC4\xB1", "a.pdf\xC4\xB1", false, "a.pdf"},  // dotless i is not folded
        PathCase{"/out/Report.PDF", "Report.PDF", true, "/out/Report.PDF"},
        PathCase{"/out//notes.txt//./", "notes.txt", false, "/out//notes.pdf"},
        PathCase{"/out/.hidden", ".hidden", false, "/out/.hidden.pdf"}));

TEST(FileStem, DropsOnlyARealExtension) {
    EXPECT_EQ(file_stem("archive.tar.gz"), "archive.tar");
    EXPECT_EQ(file_stem("notes."), "notes");
    EXPECT_EQ(file_stem(".pdf"), ".pdf");
    EXPECT_EQ(file_stem("notes"), "notes");
}

}  // namespace
}  // namespace ovelo
