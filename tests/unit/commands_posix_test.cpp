// The commands against POSIX files: error texts for the system's codes, modes and the umask, pipes, symbolic
// links, file URLs, limits and an unprivileged user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <thread>

#include "child_process_posix.hpp"
#include "commands_fixture.hpp"

namespace ovelo {
namespace {

using test::CommandsTest;
using test::TempDir;

// The rule looks at the name alone: fake.pdf is accepted with any content, and a bare .pdf is
// refused. It comes before the file is touched, since notes.txt does not exist and still answers
// "Not a PDF file". The folder x.pdf passes the rule and fails only with the system's own error.
TEST_F(CommandsTest, ReadPdfReadsFilesThatPassTheRule) {
    TempDir dir;
    test::write_file(dir / "SCAN.PDF", "%PDF-1.7 scan");
    test::write_file(dir / "empty.pdf", "");
    // The length is given because the text holds a NUL: ten characters up to the newline, then two
    // more bytes.
    const std::string text("just text\n\x00\xFF", 12);
    test::write_file(dir / "fake.pdf", text);
    test::write_file(dir / "notes.txt.pdf.txt", "x");
    ::mkdir((dir / "x.pdf").c_str(), 0755);
    const std::pair<std::string, std::string> cases[] = {
        {dir / "SCAN.PDF", "bytes %PDF-1.7 scan"},
        {dir / "empty.pdf", "bytes "},
        {dir / "fake.pdf", "bytes " + text},
        {dir / "missing.pdf", "error No such file or directory (os error 2)"},
        {dir / "notes.txt", "error Not a PDF file"},
        {dir / "notes.txt.pdf.txt", "error Not a PDF file"},
        {dir / ".pdf", "error Not a PDF file"},
        {dir / "x.pdf", "error Is a directory (os error 21)"},
        {dir / "fake.pdf/inner.pdf", "error Not a directory (os error 20)"},
        // The system would stop at the NUL and open fake.pdf under a name that is not this one.
        {dir / "notes.txt" + std::string("\0.pdf", 5), "error path contains a NUL byte"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(read(path), expected) << path;
    // Extra keys change nothing.
    EXPECT_EQ(run("read_pdf", "{\"mode\":1,\"path\":\"" + (dir / "SCAN.PDF") + "\",\"x\":null}"),
              "bytes %PDF-1.7 scan");
}

TEST_F(CommandsTest, ReadPdfReadsAPipeToItsEnd) {
    TempDir dir;
    const std::string fifo = dir / "pipe.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // More than the 64 KiB a Linux pipe holds by default, so the content cannot arrive in one
    // piece and the reader has to go on until the end of the file.
    const std::string content(300000, 'p');
    // Opening a pipe for writing waits until someone opens it for reading, so doing both on one
    // thread would hang.
    std::thread writer([&] { test::write_file(fifo, content); });
    const std::string answer = read(fifo);
    writer.join();
    EXPECT_TRUE(answer == "bytes " + content) << answer.substr(0, 80);
}

TEST_F(CommandsTest, ReadPdfWithoutReadPermission) {
    TempDir dir;
    test::write_file(dir / "secret.pdf", "%PDF");
    ::chmod((dir / "secret.pdf").c_str(), 0600);
    // Root may read a file whatever its mode. The child gives root up first, and mode 0600 then
    // shuts it out.
    const auto answer = test::run_unprivileged([&] { return read(dir / "secret.pdf"); });
    if (!answer) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(*answer, "error Permission denied (os error 13)");
}

TEST_F(CommandsTest, SaveWritesAndReplaces) {
    TempDir dir;
    test::write_file(dir / "old.pdf", "old content that is longer");
    ::chmod((dir / "old.pdf").c_str(), 0640);
    choose(dir / "old.pdf");
    EXPECT_EQ(save("QUJD"), "json \"old.pdf\"");
    // The old content was longer, so a write over it without shortening the file would leave a
    // tail behind "ABC".
    EXPECT_EQ(test::read_file(dir / "old.pdf"), "ABC");
    struct stat st {};
    ::stat((dir / "old.pdf").c_str(), &st);
    // The replaced file's mode carries over to the new content; the mask drops the file type bits
    // from st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A known umask makes the mode of a new file predictable: 0666 without 022 is 0644. It belongs
    // to the whole process, so it is put back afterwards.
    const mode_t previous = ::umask(022);
    choose(dir / "new.pdf");
    EXPECT_EQ(save("QQ=="), "json \"new.pdf\"");
    ::umask(previous);
    EXPECT_EQ(test::read_file(dir / "new.pdf"), "A");
    ::stat((dir / "new.pdf").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    choose(dir / "empty.pdf");
    EXPECT_EQ(save(""), "json \"empty.pdf\"");
    EXPECT_EQ(test::read_file(dir / "empty.pdf"), "");
    // The exact listing also shows that saving left no helper file in the folder.
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"old.pdf", "new.pdf", "empty.pdf"}));
    EXPECT_TRUE(shell.confirm_paths.empty());
}

// Only an empty host or localhost means this machine; another host and another scheme get the same
// error. The path is percent-decoded, and a .txt ending gives way to .pdf, so my%20copy.txt is
// saved as "my copy.pdf".
TEST_F(CommandsTest, SaveAcceptsLocalFileUrls) {
    TempDir dir;
    const std::pair<std::string, std::string> cases[] = {
        {"file://" + (dir / "my%20copy.txt"), "json \"my copy.pdf\""},
        {"file://localhost" + (dir / "b.pdf"), "json \"b.pdf\""},
        {"file://fileserver/share/c.pdf", "error URL is not a valid path"},
        {"https://morvix.com/d.pdf", "error URL is not a valid path"},
    };
    for (const auto& [uri, expected] : cases) {
        // The copy under its own name is needed because C++17 lambdas cannot capture a structured
        // binding directly.
        shell.dialog = [uri = uri] { return DialogChoice{DialogChoice::Kind::Uri, uri}; };
        EXPECT_EQ(save("QQ=="), expected) << uri;
    }
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"my copy.pdf", "b.pdf"}));
}

// A lone E9 byte is not valid UTF-8, and the JSON answer has to be. The answer therefore carries
// U+FFFD (EF BF BD), while the file on disk keeps the name's original byte.
TEST_F(CommandsTest, SaveResultReplacesBrokenUtf8InTheName) {
    TempDir dir;
    choose(dir / "caf\xE9.pdf");
    EXPECT_EQ(save("QQ=="), "json \"caf\xEF\xBF\xBD.pdf\"");
    EXPECT_EQ(test::read_file(dir / "caf\xE9.pdf"), "A");
}

TEST_F(CommandsTest, SaveThroughASymlinkReplacesItsTarget) {
    TempDir dir;
    test::write_file(dir / "target.pdf", "old");
    // A relative target is looked up from the link's own folder, not from the working directory.
    ASSERT_EQ(::symlink("target.pdf", (dir / "link.pdf").c_str()), 0);
    choose(dir / "link.pdf");
    EXPECT_EQ(save("QQ=="), "json \"link.pdf\"");
    struct stat st {};
    ::lstat((dir / "link.pdf").c_str(), &st);
    // lstat looks at the link and not through it: a save that simply put a new file in the link's
    // place would fail here and leave target.pdf old.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(test::read_file(dir / "target.pdf"), "A");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"target.pdf", "link.pdf"}));

    // A link to nothing has no file to write through: the link itself becomes the file.
    ASSERT_EQ(::symlink("gone.pdf", (dir / "dangling.pdf").c_str()), 0);
    choose(dir / "dangling.pdf");
    EXPECT_EQ(save("QUI="), "json \"dangling.pdf\"");
    ::lstat((dir / "dangling.pdf").c_str(), &st);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(test::read_file(dir / "dangling.pdf"), "AB");
}

TEST_F(CommandsTest, SaveFailuresLeaveNoTraceAndKeepTheOldFile) {
    TempDir dir;
    ::mkdir((dir / "folder.pdf").c_str(), 0755);
    choose(dir / "folder.pdf");
    EXPECT_EQ(save("QQ=="), "error Is a directory (os error 21)");
    choose(dir / "missing/a.pdf");
    EXPECT_EQ(save("QQ=="), "error No such file or directory (os error 2)");
    EXPECT_EQ(dir.entries(), std::set<std::string>{"folder.pdf"});

    // A write that fails part-way: a file size limit makes the kernel refuse the bytes.
    test::write_file(dir / "old.pdf", "old");
    choose(dir / "old.pdf");
    // Done in a child because the limit and the ignored signal would otherwise affect every later
    // test in this process.
    const auto answer = test::run_in_child(
        [&] {
            // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it
            // lets the write fail with error 27 instead.
            std::signal(SIGXFSZ, SIG_IGN);
            // "QUJD" decodes to three bytes, one more than the limit of two, so the failure comes
            // after writing has begun.
            const rlimit limit{2, 2};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return save("QUJD");
        },
        false);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "error File too large (os error 27)");
    // The child worked on the real folder, so its effects show here: the old content is intact and
    // no partial file remains.
    EXPECT_EQ(test::read_file(dir / "old.pdf"), "old");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"folder.pdf", "old.pdf"}));
}

TEST_F(CommandsTest, SaveIntoAFolderWithoutWritePermission) {
    TempDir dir;  // owned by us with 0755: others may not write in it
    choose(dir / "out.pdf");
    // The child inherits the dialog answer set above, as it is a copy of this process. Changes to
    // the fixture stay in the child; only the returned text and the files come back.
    const auto answer = test::run_unprivileged([&] { return save("QQ=="); });
    if (!answer) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(*answer, "error Permission denied (os error 13)");
    EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
}  // namespace ovelo
