#include "host/commands.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "host_test_support.hpp"

namespace ovelo {
namespace {

using test::describe;
using test::FakeShell;
using test::RecordedCall;
using test::TempDir;

class CommandsTest : public testing::Test {
protected:
    std::shared_ptr<Pending> pending = std::make_shared<Pending>(std::vector<std::string>{"a.pdf", "b.PDF", "a.pdf"});
    Commands commands{pending};
    FakeShell shell;

    // Dispatches one call, runs any pool task, and returns the one answer.
    std::string run(std::string name, std::string args = "{}") {
        RecordedCall recorded;
        Call call = recorded.make(std::move(name), std::move(args));
        commands.dispatch(call, shell);
        shell.run_tasks();
        return recorded.only();
    }
    std::string read(const std::string& path) { return run("read_pdf", "{\"path\":" + json_quote(path) + "}"); }
    std::string save(std::string_view data, std::string_view name = "doc.pdf") {
        return run("save_pdf", "{\"data\":" + json_quote(data) + ",\"name\":" + json_quote(name) + "}");
    }
    void choose(const std::string& path) {
        shell.dialog = [path] { return DialogChoice{DialogChoice::Kind::Path, path}; };
    }

    static std::string json_quote(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }
};

TEST_F(CommandsTest, DispatchMatchesWholeNamesOnly) {
    for (const char* name : {"pending_files", "read_pdf", "save_pdf", "print_page"}) {
        RecordedCall recorded;
        Call call = recorded.make(name);
        commands.dispatch(call, shell);
        shell.run_tasks();
        EXPECT_NE(recorded.only().rfind("error Command ", 0), 0u) << name;
    }
    const std::vector<std::string> others{"Read_pdf",     "READ_PDF",  "read_pdf ", " read_pdf",
                                          "read",         "read_pdfx", "",          std::string("read_pdf\0", 9),
                                          "pending-files"};
    for (const std::string& name : others) {
        RecordedCall recorded;
        Call call = recorded.make(name, "{\"path\":\"a.pdf\"}");
        commands.dispatch(call, shell);
        // Answered by the host at once, so no shell builds the text.
        EXPECT_EQ(recorded.only(), "error Command " + name + " not found");
    }
    EXPECT_TRUE(shell.tasks.empty());
}

TEST_F(CommandsTest, PendingFilesHandsTheListOverOnce) {
    RecordedCall first;
    Call call = first.make("pending_files", "not even json");
    commands.dispatch(call, shell);
    // Answered on the calling thread, before any pool task runs.
    EXPECT_TRUE(shell.tasks.empty());
    EXPECT_EQ(first.only(), "json [\"a.pdf\",\"b.PDF\",\"a.pdf\"]");
    EXPECT_EQ(run("pending_files"), "json []");
}

TEST_F(CommandsTest, PrintPageAsksTheCallersWindow) {
    RecordedCall recorded;
    Call call = recorded.make("print_page", "{}", 42);
    commands.dispatch(call, shell);
    EXPECT_EQ(recorded.only(), "json null");
    EXPECT_EQ(shell.printed_windows, std::vector<std::uintptr_t>{42});
    shell.print_error = "the web view is gone";
    EXPECT_EQ(run("print_page"), "error the web view is gone");
}

TEST_F(CommandsTest, ReadAndSaveRunOnThePool) {
    TempDir dir;
    test::write_file(dir / "a.pdf", "%PDF");
    choose(dir / "b.pdf");
    for (const auto& [name, args] :
         {std::pair<std::string, std::string>{"read_pdf", "{\"path\":\"" + (dir / "a.pdf") + "\"}"},
          {"save_pdf", "{\"data\":\"QQ==\",\"name\":\"b.pdf\"}"}}) {
        RecordedCall recorded;
        Call call = recorded.make(name, args);
        commands.dispatch(call, shell);
        EXPECT_TRUE(recorded.answers->empty()) << name;
        ASSERT_EQ(shell.tasks.size(), 1u);
        // The task may run on another thread.
        std::thread([&] { shell.run_tasks(); }).join();
        EXPECT_EQ(recorded.answers->size(), 1u) << name;
    }
}

TEST_F(CommandsTest, ArgumentErrorsComeBeforeAnyWork) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\"path\":5}",
         "error invalid args `path` for command `read_pdf`: invalid type: integer `5`, expected a string"},
        {"{}", "error invalid args `path` for command `read_pdf`: command read_pdf missing required key path"},
        {"[\"a.pdf\"]", "error invalid args `path` for command `read_pdf`: command read_pdf missing required key path"},
    };
    for (const auto& [args, expected] : cases) EXPECT_EQ(run("read_pdf", args), expected) << args;
    const std::pair<const char*, const char*> save_cases[] = {
        {"{}", "error invalid args `data` for command `save_pdf`: command save_pdf missing required key data"},
        {"{\"name\":\"a.pdf\"}",
         "error invalid args `data` for command `save_pdf`: command save_pdf missing required key data"},
        {"{\"data\":[1,2],\"name\":null}",
         "error invalid args `data` for command `save_pdf`: invalid type: sequence, expected a string"},
        {"{\"data\":\"QQ==\"}",
         "error invalid args `name` for command `save_pdf`: command save_pdf missing required key name"},
        {"{\"data\":\"QQ==\",\"name\":true}",
         "error invalid args `name` for command `save_pdf`: invalid type: boolean `true`, expected a string"},
    };
    for (const auto& [args, expected] : save_cases) EXPECT_EQ(run("save_pdf", args), expected) << args;
    EXPECT_TRUE(shell.suggested_names.empty());
}

TEST_F(CommandsTest, ReadPdfReadsFilesThatPassTheRule) {
    TempDir dir;
    test::write_file(dir / "SCAN.PDF", "%PDF-1.7 scan");
    test::write_file(dir / "empty.pdf", "");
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

TEST_F(CommandsTest, ReadPdfReturnsBinaryContentUnchanged) {
    TempDir dir;
    std::string content(5 << 20, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7919) >> 3);
    test::write_file(dir / "big.pdf", content);
    EXPECT_TRUE(read(dir / "big.pdf") == "bytes " + content);
}

TEST_F(CommandsTest, ReadPdfReadsAPipeToItsEnd) {
    TempDir dir;
    const std::string fifo = dir / "pipe.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string content(300000, 'p');
    std::thread writer([&] { test::write_file(fifo, content); });
    const std::string answer = read(fifo);
    writer.join();
    EXPECT_TRUE(answer == "bytes " + content) << answer.substr(0, 80);
}

TEST_F(CommandsTest, ReadPdfWithoutReadPermission) {
    TempDir dir;
    test::write_file(dir / "secret.pdf", "%PDF");
    ::chmod((dir / "secret.pdf").c_str(), 0600);
    const auto answer = test::run_unprivileged([&] { return read(dir / "secret.pdf"); });
    if (!answer) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(*answer, "error Permission denied (os error 13)");
}

TEST_F(CommandsTest, SaveSuggestsTheTrimmedNameWithOnePdfFilter) {
    const std::pair<const char*, const char*> cases[] = {
        {"  Report 2024.pdf ", "Report 2024.pdf"},
        {"", "document.pdf"},
        {" \t\xC2\xA0\xE3\x80\x80", "document.pdf"},
        {"\xEF\xBB\xBFname", "\xEF\xBB\xBFname"},
        {"no extension", "no extension"},
    };
    for (const auto& [name, suggested] : cases) {
        EXPECT_EQ(save("QQ==", name), "json null");
        EXPECT_EQ(shell.suggested_names.back(), suggested);
    }
    ASSERT_EQ(shell.filters.back().size(), 1u);
    EXPECT_EQ(shell.filters.back()[0].label, "PDF document");
    EXPECT_EQ(shell.filters.back()[0].extensions, std::vector<std::string>{"pdf"});
}

TEST_F(CommandsTest, SaveRefusesBadBase64WithoutADialog) {
    const std::pair<const char*, const char*> cases[] = {
        {"QQ", "error Invalid padding"},
        {"QR==", "error Invalid last symbol 82, offset 1."},
        {"QUJD\\nRA==", "error Invalid symbol 10, offset 4."},
        {"QQ-_", "error Invalid symbol 45, offset 2."},
    };
    for (const auto& [data, expected] : cases)
        EXPECT_EQ(run("save_pdf", std::string("{\"data\":\"") + data + "\",\"name\":\"a.pdf\"}"), expected) << data;
    EXPECT_TRUE(shell.suggested_names.empty());
}

TEST_F(CommandsTest, SaveCancelledWritesNothing) {
    TempDir dir;
    EXPECT_EQ(save("QQ=="), "json null");
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(CommandsTest, SaveWritesAndReplaces) {
    TempDir dir;
    test::write_file(dir / "old.pdf", "old content that is longer");
    ::chmod((dir / "old.pdf").c_str(), 0640);
    choose(dir / "old.pdf");
    EXPECT_EQ(save("QUJD"), "json \"old.pdf\"");
    EXPECT_EQ(test::read_file(dir / "old.pdf"), "ABC");
    struct stat st {};
    ::stat((dir / "old.pdf").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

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
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"old.pdf", "new.pdf", "empty.pdf"}));
    EXPECT_TRUE(shell.confirm_paths.empty());
}

TEST_F(CommandsTest, SaveForcesThePdfExtension) {
    TempDir dir;
    test::write_file(dir / "notes.txt", "my notes");
    const std::pair<const char*, const char*> cases[] = {
        {"notes.txt", "notes.pdf"}, {"plain", "plain.pdf"},
        {"dot.", "dot.pdf"},        {"archive.tar.gz", "archive.tar.pdf"},
        {".pdf", ".pdf.pdf"},       {"Report.PDF", "Report.PDF"},
    };
    for (const auto& [chosen, written] : cases) {
        choose(dir / chosen);
        EXPECT_EQ(save("QQ=="), std::string("json \"") + written + "\"");
        EXPECT_EQ(test::read_file(dir / written), "A") << written;
    }
    EXPECT_EQ(test::read_file(dir / "notes.txt"), "my notes");
    EXPECT_TRUE(shell.confirm_paths.empty());
}

TEST_F(CommandsTest, SaveAsksBeforeAForcedPathReplacesAFile) {
    TempDir dir;
    test::write_file(dir / "notes.pdf", "keep me");
    choose(dir / "notes.txt");
    EXPECT_EQ(save("QQ=="), "json null");
    EXPECT_EQ(shell.confirm_paths, std::vector<std::string>{dir / "notes.pdf"});
    EXPECT_EQ(test::read_file(dir / "notes.pdf"), "keep me");
    EXPECT_EQ(dir.entries(), std::set<std::string>{"notes.pdf"});

    shell.confirm = [] { return true; };
    EXPECT_EQ(save("QQ=="), "json \"notes.pdf\"");
    EXPECT_EQ(test::read_file(dir / "notes.pdf"), "A");
}

TEST_F(CommandsTest, SaveAcceptsLocalFileUrls) {
    TempDir dir;
    const std::pair<std::string, std::string> cases[] = {
        {"file://" + (dir / "my%20copy.txt"), "json \"my copy.pdf\""},
        {"file://localhost" + (dir / "b.pdf"), "json \"b.pdf\""},
        {"file://fileserver/share/c.pdf", "error URL is not a valid path"},
        {"https://morvix.com/d.pdf", "error URL is not a valid path"},
    };
    for (const auto& [uri, expected] : cases) {
        shell.dialog = [uri = uri] { return DialogChoice{DialogChoice::Kind::Uri, uri}; };
        EXPECT_EQ(save("QQ=="), expected) << uri;
    }
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"my copy.pdf", "b.pdf"}));
}

TEST_F(CommandsTest, SaveResultReplacesBrokenUtf8InTheName) {
    TempDir dir;
    choose(dir / "caf\xE9.pdf");
    EXPECT_EQ(save("QQ=="), "json \"caf\xEF\xBF\xBD.pdf\"");
    EXPECT_EQ(test::read_file(dir / "caf\xE9.pdf"), "A");
}

TEST_F(CommandsTest, SaveThroughASymlinkReplacesItsTarget) {
    TempDir dir;
    test::write_file(dir / "target.pdf", "old");
    ASSERT_EQ(::symlink("target.pdf", (dir / "link.pdf").c_str()), 0);
    choose(dir / "link.pdf");
    EXPECT_EQ(save("QQ=="), "json \"link.pdf\"");
    struct stat st {};
    ::lstat((dir / "link.pdf").c_str(), &st);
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
    const auto answer = test::run_in_child(
        [&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{2, 2};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return save("QUJD");
        },
        false);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "error File too large (os error 27)");
    EXPECT_EQ(test::read_file(dir / "old.pdf"), "old");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"folder.pdf", "old.pdf"}));
}

TEST_F(CommandsTest, SaveIntoAFolderWithoutWritePermission) {
    TempDir dir;  // owned by us with 0755: others may not write in it
    choose(dir / "out.pdf");
    const auto answer = test::run_unprivileged([&] { return save("QQ=="); });
    if (!answer) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(*answer, "error Permission denied (os error 13)");
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(CommandsTest, AFailingHandlerStillAnswersOnce) {
    shell.dialog = []() -> DialogChoice { throw std::runtime_error("the dialog broke"); };
    EXPECT_EQ(save("QQ=="), "error the dialog broke");
    shell.dialog = []() -> DialogChoice { throw 42; };
    EXPECT_EQ(save("QQ=="), "error unexpected failure");
}

TEST_F(CommandsTest, WaitForSavesWaitsForEverySaveToEnd) {
    TempDir dir;
    commands.wait_for_saves();  // none under way
    // Two saves dispatched, their tasks not yet run: waiting must block until both have ended.
    choose(dir / "a.pdf");
    RecordedCall first;
    RecordedCall second;
    Call a = first.make("save_pdf", "{\"data\":\"QQ==\",\"name\":\"a.pdf\"}");
    Call b = second.make("save_pdf", "{\"data\":\"!\",\"name\":\"b.pdf\"}");
    commands.dispatch(a, shell);
    commands.dispatch(b, shell);
    ASSERT_EQ(shell.tasks.size(), 2u);
    auto waiting = std::async(std::launch::async, [&] { commands.wait_for_saves(); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    auto task = std::move(shell.tasks.front());
    shell.tasks.pop_front();
    task();
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    shell.tasks.clear();  // a task the pool drops without running it ends its save too
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(test::read_file(dir / "a.pdf"), "A");
    // Reads are not saves: nothing waits for them.
    RecordedCall read;
    Call c = read.make("read_pdf", "{\"path\":\"a.pdf\"}");
    commands.dispatch(c, shell);
    commands.wait_for_saves();
    shell.run_tasks();
}

TEST_F(CommandsTest, APoolThatRefusesTheTaskStillAnswers) {
    struct RefusingShell : FakeShell {
        void spawn(std::function<void()>) override { throw std::runtime_error("no worker thread"); }
    } refusing;
    RecordedCall recorded;
    Call call = recorded.make("read_pdf", "{\"path\":\"a.pdf\"}");
    commands.dispatch(call, refusing);
    EXPECT_EQ(recorded.only(), "error no worker thread");
}

}  // namespace
}  // namespace ovelo
