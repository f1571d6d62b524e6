/*
 * Checks how a path's file name is found, whether that name counts as a PDF, and what path results
 * when the extension is forced. Rows of a path and its expected answers pass from the two tables
 * through GoogleTest's parameters to expect_rule, which puts the same three questions to the
 * syntax its test names. Both tables run in every build, since the syntax is an argument and not
 * the platform's own. The rows share no state and create no files. Two plain tests at the end
 * cover the native syntax and the stem.
 */
#include "host/pdf_path.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "param_names.hpp"

namespace ovelo {
namespace {

// One row: a path and the three answers expected for it. In both tables a row with pdf true has
// forced equal to path, because a path that already passes is left alone, down to its case and
// trailing separator. A row without a name has pdf false and is unchanged too.
struct PathCase {
    std::string path;
    std::optional<std::string> name;
    bool pdf;
    // The whole path after forcing, not just the name. A trailing separator or "." goes when the
    // extension is replaced, so "a/." gives "a.pdf", while "dir/x.pdf/" already passes and keeps
    // its slash.
    std::string forced;
};

// Each syntax has its own fixture class, since GoogleTest runs a TEST_P with every table
// instantiated for its fixture; one shared class would send the Windows rows through the POSIX
// rule.
class PathRule : public testing::TestWithParam<PathCase> {};

// How a case shows in test listings and failures.
void PrintTo(const PathCase& c, std::ostream* out) { *out << testing::PrintToString(c.path); }

// GoogleTest takes only unique names of letters, digits and underscores. The index keeps them
// apart: "..pdf" and ".pdf" stand at 1 and 2 and become "1_pdf" and "2_pdf", and "/" at 10 is just
// "10".
std::string path_case_name(const testing::TestParamInfo<PathCase>& info) {
    return test::case_name(info.index, info.param.path);
}

// Uses EXPECT and not ASSERT throughout, so that one wrong answer still shows the other two for
// the same path.
void expect_rule(const PathCase& c, const PathSyntax& syntax) {
    const auto name = file_name(c.path, syntax);
    EXPECT_EQ(name ? std::optional<std::string>(*name) : std::nullopt, c.name);
    EXPECT_EQ(is_pdf_path(c.path, syntax), c.pdf);
    // Checked apart from is_pdf_path, as a forced path need not pass it: on Windows "CON.pdf" is
    // refused and comes back unchanged.
    EXPECT_EQ(force_pdf_extension(c.path, syntax), c.forced);
}

TEST_P(PathRule, NameRuleAndForcedExtension) { expect_rule(GetParam(), posix_path_syntax); }

// Only "/" separates here, so a path with backslashes is one name. The extension starts at the
// name's last dot, and a dot that opens the name starts none: ".pdf" becomes ".pdf.pdf", but
// "..pdf" passes. Only that last part is replaced, so "a.pdf.bak" gives "a.pdf.pdf".
INSTANTIATE_TEST_SUITE_P(
    Paths, PathRule,
    testing::Values(PathCase{"a.pdf", "a.pdf", true, "a.pdf"}, PathCase{"..pdf", "..pdf", true, "..pdf"},
                    PathCase{".pdf", ".pdf", false, ".pdf.pdf"}, PathCase{"a.pdf.", "a.pdf.", false, "a.pdf.pdf"},
                    PathCase{"dir/x.pdf/", "x.pdf", true, "dir/x.pdf/"},
                    PathCase{"dir.pdf/x", "x", false, "dir.pdf/x.pdf"},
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
                    PathCase{"/out/.hidden", ".hidden", false, "/out/.hidden.pdf"},
                    // Names that are devices or streams on Windows are plain names here.
                    PathCase{"/out/CON.pdf", "CON.pdf", true, "/out/CON.pdf"},
                    PathCase{"x.txt:.pdf", "x.txt:.pdf", true, "x.txt:.pdf"}),
    path_case_name);

class WindowsPathRule : public testing::TestWithParam<PathCase> {};

TEST_P(WindowsPathRule, NameRuleAndForcedExtension) { expect_rule(GetParam(), windows_path_syntax); }

// A name ending in ".pdf" can still fail here, for a colon after the drive, a reserved name or the
// device namespace. A colon counts in folders too, a reserved name only as the last part:
// "C:\dir:stream\x.pdf" fails, "C:\CON\a.pdf" passes. Forcing does not repair such a path:
// "com1.PDF" becomes "com1.pdf" and is still reserved. In "x.pdf::$DATA" the last dot lies before
// the colons, so the stream suffix goes with the extension and "x.pdf" remains.
INSTANTIATE_TEST_SUITE_P(
    Paths, WindowsPathRule,
    testing::Values(
        // The chosen save paths and what is written.
        PathCase{"C:\\out\\notes.txt", "notes.txt", false, "C:\\out\\notes.pdf"},
        PathCase{"C:\\out\\notes", "notes", false, "C:\\out\\notes.pdf"},
        PathCase{"C:\\out\\notes.", "notes.", false, "C:\\out\\notes.pdf"},
        PathCase{"C:\\out\\archive.tar.gz", "archive.tar.gz", false, "C:\\out\\archive.tar.pdf"},
        PathCase{"C:\\out\\.pdf", ".pdf", false, "C:\\out\\.pdf.pdf"},
        PathCase{"C:\\out\\Report.PDF", "Report.PDF", true, "C:\\out\\Report.PDF"},
        PathCase{"C:\\docs\\Report.Pdf", "Report.Pdf", true, "C:\\docs\\Report.Pdf"},
        // The rule's examples, with either separator.
        PathCase{"a.pdf", "a.pdf", true, "a.pdf"}, PathCase{"a.PDF", "a.PDF", true, "a.PDF"},
        PathCase{"a.b.pdf", "a.b.pdf", true, "a.b.pdf"}, PathCase{"..pdf", "..pdf", true, "..pdf"},
        PathCase{"dir/x.pdf/", "x.pdf", true, "dir/x.pdf/"}, PathCase{"dir\\x.pdf\\", "x.pdf", true, "dir\\x.pdf\\"},
        PathCase{".pdf", ".pdf", false, ".pdf.pdf"}, PathCase{"a.pdf.", "a.pdf.", false, "a.pdf.pdf"},
        PathCase{"a.pdf ", "a.pdf ", false, "a.pdf"}, PathCase{"a.pdfx", "a.pdfx", false, "a.pdf"},
        PathCase{"a", "a", false, "a.pdf"}, PathCase{"a.pdf.bak", "a.pdf.bak", false, "a.pdf.pdf"},
        PathCase{"dir.pdf/x", "x", false, "dir.pdf/x.pdf"}, PathCase{"dir.pdf\\x", "x", false, "dir.pdf\\x.pdf"},
        PathCase{"C:\\out/mixed\\notes.txt", "notes.txt", false, "C:\\out/mixed\\notes.pdf"},
        PathCase{"C:\\out\\\\notes.txt\\.\\", "notes.txt", false, "C:\\out\\\\notes.pdf"},
        PathCase{"a\\.", "a", false, "a.pdf"},
        // Roots, drives and "." or ".." have no file name and stay as they are.
        PathCase{"\\", std::nullopt, false, "\\"}, PathCase{"/", std::nullopt, false, "/"},
        PathCase{".", std::nullopt, false, "."}, PathCase{"..", std::nullopt, false, ".."},
        PathCase{"a\\..", std::nullopt, false, "a\\.."}, PathCase{"", std::nullopt, false, ""},
        PathCase{"C:", std::nullopt, false, "C:"}, PathCase{"C:\\", std::nullopt, false, "C:\\"},
        PathCase{"c:/", std::nullopt, false, "c:/"}, PathCase{"C:.", std::nullopt, false, "C:."},
        PathCase{"C:\\.", std::nullopt, false, "C:\\."},
        // A drive-relative name still has its file name; a colon elsewhere names a stream of a file.
        PathCase{"C:x.txt", "x.txt", false, "C:x.pdf"}, PathCase{"C:x.pdf", "x.pdf", true, "C:x.pdf"},
        PathCase{"1:x.pdf", "1:x.pdf", false, "1:x.pdf"},
        PathCase{"C:\\out\\x.txt:.pdf", "x.txt:.pdf", false, "C:\\out\\x.txt:.pdf"},
        PathCase{"x.pdf:hidden.pdf", "x.pdf:hidden.pdf", false, "x.pdf:hidden.pdf"},
        PathCase{"x.pdf::$DATA", "x.pdf::$DATA", false, "x.pdf"},
        PathCase{"C:\\dir:stream\\x.pdf", "x.pdf", false, "C:\\dir:stream\\x.pdf"},
        // Reserved device names, in any folder and case, whatever follows their first dot.
        PathCase{"CON.pdf", "CON.pdf", false, "CON.pdf"},
        PathCase{"C:\\out\\com1.PDF", "com1.PDF", false, "C:\\out\\com1.pdf"},
        PathCase{"D:/a/b/Lpt9.tar.pdf", "Lpt9.tar.pdf", false, "D:/a/b/Lpt9.tar.pdf"},
        PathCase{"nul .pdf", "nul .pdf", false, "nul .pdf"}, PathCase{"aux.pdf", "aux.pdf", false, "aux.pdf"},
        PathCase{"prn.pdf", "prn.pdf", false, "prn.pdf"}, PathCase{"COM0.pdf", "COM0.pdf", false, "COM0.pdf"},
        PathCase{"CONIN$.pdf", "CONIN$.pdf", false, "CONIN$.pdf"},
        PathCase{"COM\xC2\xB9.pdf", "COM\xC2\xB9.pdf", false, "COM\xC2\xB9.pdf"},
        PathCase{"\\\\server\\share\\CON.pdf", "CON.pdf", false, "\\\\server\\share\\CON.pdf"},
        // Names that only look like them are files.
        PathCase{"CONSOLE.pdf", "CONSOLE.pdf", true, "CONSOLE.pdf"},
        PathCase{"COM10.pdf", "COM10.pdf", true, "COM10.pdf"}, PathCase{"COM.pdf", "COM.pdf", true, "COM.pdf"},
        PathCase{"xnul.pdf", "xnul.pdf", true, "xnul.pdf"}, PathCase{"C:\\CON\\a.pdf", "a.pdf", true, "C:\\CON\\a.pdf"},
        // Shares and device paths: the share is a root, what follows it is the path.
        PathCase{"\\\\server\\share", std::nullopt, false, "\\\\server\\share"},
        PathCase{"\\\\server\\share\\", std::nullopt, false, "\\\\server\\share\\"},
        PathCase{"\\\\server", std::nullopt, false, "\\\\server"},
        PathCase{"\\\\server\\share\\a.txt", "a.txt", false, "\\\\server\\share\\a.pdf"},
        PathCase{"//server/share/a.PDF", "a.PDF", true, "//server/share/a.PDF"},
        PathCase{"\\\\?\\C:\\", std::nullopt, false, "\\\\?\\C:\\"},
        PathCase{"\\\\?\\C:\\out\\a.txt", "a.txt", false, "\\\\?\\C:\\out\\a.pdf"},
        PathCase{"\\\\?\\UNC\\server\\share", std::nullopt, false, "\\\\?\\UNC\\server\\share"},
        PathCase{"\\\\?\\unc\\server\\share\\b", "b", false, "\\\\?\\unc\\server\\share\\b.pdf"},
        PathCase{"\\\\?\\C:\\out\\a.pdf", "a.pdf", true, "\\\\?\\C:\\out\\a.pdf"},
        PathCase{"\\\\?\\UNC\\server\\share\\a.pdf", "a.pdf", true, "\\\\?\\UNC\\server\\share\\a.pdf"},
        PathCase{"\\\\.\\C:\\a.pdf", "a.pdf", true, "\\\\.\\C:\\a.pdf"},
        PathCase{"\\\\.\\COM1", std::nullopt, false, "\\\\.\\COM1"},
        // The rest of the device namespace holds pipes and devices, never a plain file.
        PathCase{"\\\\.\\pipe\\x.pdf", "x.pdf", false, "\\\\.\\pipe\\x.pdf"},
        PathCase{"//./PIPE/x.pdf", "x.pdf", false, "//./PIPE/x.pdf"},
        PathCase{"\\\\?\\pipe\\x.pdf", "x.pdf", false, "\\\\?\\pipe\\x.pdf"},
        PathCase{"\\\\?\\GLOBALROOT\\Device\\Null\\x.pdf", "x.pdf", false, "\\\\?\\GLOBALROOT\\Device\\Null\\x.pdf"},
        PathCase{"\\??\\pipe\\x.pdf", "x.pdf", false, "\\??\\pipe\\x.pdf"},
        PathCase{"\\??\\C:\\a.pdf", "a.pdf", false, "\\??\\C:\\a.pdf"},
        PathCase{"\\\\?\\C:x.pdf", "x.pdf", false, "\\\\?\\C:x.pdf"}),
    path_case_name);

// Compares addresses, so native_path_syntax has to be the very same object as the platform's
// syntax; a copy with equal contents would fail.
TEST(NativePathSyntax, IsThePlatformsOwn) {
#ifdef _WIN32
    EXPECT_EQ(&native_path_syntax, &windows_path_syntax);
#else
    EXPECT_EQ(&native_path_syntax, &posix_path_syntax);
#endif
}

// file_stem gets a bare name and follows the same notion of an extension as the tables: it starts
// at the last dot, may be empty as in "notes.", and does not start at a leading dot.
TEST(FileStem, DropsOnlyARealExtension) {
    EXPECT_EQ(file_stem("archive.tar.gz"), "archive.tar");
    EXPECT_EQ(file_stem("notes."), "notes");
    EXPECT_EQ(file_stem(".pdf"), ".pdf");
    EXPECT_EQ(file_stem("notes"), "notes");
}

}  // namespace
}  // namespace ovelo
