// The commands on every platform: dispatch, the pending list, printing, arguments, decoding, the dialog and
// the saves' bookkeeping. File-system rules that only POSIX has are in commands_posix_test.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <algorithm>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "commands_fixture.hpp"

namespace ovelo {
namespace {

using test::CommandsTest;
using test::FakeShell;
using test::RecordedCall;
using test::TempDir;

TEST_F(CommandsTest, DispatchMatchesWholeNamesOnly) {
    for (const char* name : {"pending_files", "read_pdf", "save_pdf", "print_page", "follow_file", "unfollow_file"}) {
        RecordedCall recorded;
        Call call = recorded.make(name);
        commands.dispatch(call, shell);
        shell.run_tasks();
        // print_page has no answer until its print ends, so the fake has to end it before only()
        // can find one.
        if (shell.print_done) shell.end_print();
        // rfind from position 0 tests for a prefix. A known command may still fail over its
        // arguments here; it just must not be reported as unknown.
        EXPECT_NE(recorded.only().rfind("error Command ", 0), 0u) << name;
    }
    // The explicit length 9 keeps the NUL inside the string, so a comparison that stops at a NUL
    // would wrongly take it for read_pdf.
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
    // An unknown name must not cost a pool task.
    EXPECT_TRUE(shell.tasks.empty());
}

TEST_F(CommandsTest, PendingFilesHandsTheListOverOnce) {
    RecordedCall first;
    // The command takes no arguments, so text that isn't JSON must not make it fail.
    Call call = first.make("pending_files", "not even json");
    commands.dispatch(call, shell);
    // Answered on the calling thread, before any pool task runs.
    EXPECT_TRUE(shell.tasks.empty());
    // The order and the repeated a.pdf are kept as the fixture put them in. The second call finds
    // the list empty, which is an empty array and not an error.
    EXPECT_EQ(first.only(), "json [\"a.pdf\",\"b.PDF\",\"a.pdf\"]");
    EXPECT_EQ(run("pending_files"), "json []");
}

// The page leaves its print state when print_page answers, so the answer waits for the print's end.
TEST_F(CommandsTest, PrintPageAnswersWhenThePrintEnds) {
    const struct {
        const char* what;
        std::optional<std::string> ended_with;
        const char* answer;
    } cases[] = {
        {"printed or cancelled", std::nullopt, "json null"},
        {"failed in the web view", "the page's print failed", "error the page's print failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordedCall recorded;
        // 42 stands for the caller's window; it has to reach the shell unchanged, once for each
        // case, as the check of printed_windows shows.
        Call call = recorded.make("print_page", "{}", 42);
        commands.dispatch(call, shell);
        EXPECT_TRUE(recorded.answers->empty()) << "answered while the print is under way";
        shell.end_print(c.ended_with);
        EXPECT_EQ(recorded.only(), c.answer);
    }
    EXPECT_EQ(shell.printed_windows, (std::vector<std::uintptr_t>{42, 42}));
    shell.print_error = "the web view is gone";
    // run never calls end_print, so a print that can't start has to be answered without waiting
    // for its end.
    EXPECT_EQ(run("print_page"), "error the web view is gone");
}

// The page names the file it shows; the caller's window follows it, or stops following any.
TEST_F(CommandsTest, FollowFileWatchesThePdfPathTheCallerNames) {
    using Followed = std::vector<std::pair<std::uintptr_t, std::optional<std::string>>>;
    const struct {
        std::string name;
        std::string args;
        std::string answer;
        Followed followed;
    } cases[] = {
        {"follow_file", R"({"path":"/docs/a.pdf"})", "json null", {{42, "/docs/a.pdf"}}},
        {"follow_file", R"({"path":"/docs/a.PDF","other":1})", "json null", {{42, "/docs/a.PDF"}}},
        {"unfollow_file", "{}", "json null", {{42, std::nullopt}}},
        {"follow_file", R"({"path":"/docs/a.txt"})", "error Not a PDF file", {}},
        {"follow_file", R"({"path":"/docs/a\u0000.pdf"})", "error path contains a NUL byte", {}},
        {"follow_file",
         "{}",
         "error invalid args `path` for command `follow_file`: command follow_file missing required key path",
         {}},
        {"follow_file",
         R"({"path":3})",
         "error invalid args `path` for command `follow_file`: invalid type: integer `3`, expected a string",
         {}},
    };
    for (const auto& c : cases) {
        // A new shell for each case, so that followed holds only what this call caused.
        FakeShell fresh;
        RecordedCall recorded;
        Call call = recorded.make(c.name, c.args, 42);
        commands.dispatch(call, fresh);
        // Answered at once, on the calling thread.
        EXPECT_TRUE(fresh.tasks.empty()) << c.args;
        EXPECT_EQ(recorded.only(), c.answer) << c.args;
        EXPECT_EQ(fresh.followed, c.followed) << c.args;
    }
}

TEST_F(CommandsTest, ReadAndSaveRunOnThePool) {
    TempDir dir;
    test::write_file(dir / "a.pdf", "%PDF");
    choose(dir / "b.pdf");
    for (const auto& [name, args] :
         {std::pair<std::string, std::string>{"read_pdf", "{\"path\":" + json_quote(dir / "a.pdf") + "}"},
          {"save_pdf", "{\"data\":\"QQ==\",\"name\":\"b.pdf\"}"}}) {
        RecordedCall recorded;
        Call call = recorded.make(name, args);
        commands.dispatch(call, shell);
        EXPECT_TRUE(recorded.answers->empty()) << name;
        // Must stop the test if nothing was queued. Each round starts with an empty queue because
        // run_tasks emptied it in the round before.
        ASSERT_EQ(shell.tasks.size(), 1u);
        // The task may run on another thread.
        std::thread([&] { shell.run_tasks(); }).join();
        EXPECT_EQ(recorded.answers->size(), 1u) << name;
    }
}

TEST_F(CommandsTest, ArgumentErrorsComeBeforeAnyWork) {
    // Arguments that are an array count as an object without the key, so they give the same
    // message as {}.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"path\":5}",
         "error invalid args `path` for command `read_pdf`: invalid type: integer `5`, expected a string"},
        {"{}", "error invalid args `path` for command `read_pdf`: command read_pdf missing required key path"},
        {"[\"a.pdf\"]", "error invalid args `path` for command `read_pdf`: command read_pdf missing required key path"},
    };
    for (const auto& [args, expected] : cases) EXPECT_EQ(run("read_pdf", args), expected) << args;
    // data is checked before name: {} lacks both and only data is reported, and an array as data
    // is reported ahead of the null name.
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
    // No save got as far as asking the user for a place.
    EXPECT_TRUE(shell.suggested_names.empty());
}

TEST_F(CommandsTest, ReadPdfReturnsBinaryContentUnchanged) {
    TempDir dir;
    std::string content(5 << 20, '\0');
    // The low byte of (i * 7919) >> 3 begins 0, 221, 187 and repeats after 2048 bytes. As 7919 is
    // odd, each of the 256 byte values turns up eight times in that span, so NUL, line ends and
    // bytes that are not UTF-8 are all covered.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7919) >> 3);
    test::write_file(dir / "big.pdf", content);
    // EXPECT_TRUE keeps a mismatch from printing 5 MiB twice.
    EXPECT_TRUE(read(dir / "big.pdf") == "bytes " + content);
}

TEST_F(CommandsTest, SaveSuggestsTheTrimmedNameWithOnePdfFilter) {
    // Trimming takes Unicode white space too: C2 A0 is the no-break space and E3 80 80 the
    // ideographic space, so a name of nothing else falls back to document.pdf. EF BB BF, the byte
    // order mark, is not white space and stays. The suggestion gets no extension added; that is
    // forced only on the path the user chooses.
    const std::pair<const char*, const char*> cases[] = {
        {"  Report 2024.pdf ", "Report 2024.pdf"},
        {"", "document.pdf"},
        {" \t\xC2\xA0\xE3\x80\x80", "document.pdf"},
        {"\xEF\xBB\xBFname", "\xEF\xBB\xBFname"},
        {"no extension", "no extension"},
    };
    for (const auto& [name, suggested] : cases) {
        // The fake's dialog is left at its default, which chooses no path, so the save answers
        // null as after a cancel.
        EXPECT_EQ(save("QQ==", name), "json null");
        EXPECT_EQ(shell.suggested_names.back(), suggested);
    }
    ASSERT_EQ(shell.filters.back().size(), 1u);
    EXPECT_EQ(shell.filters.back()[0].label, "PDF document");
    EXPECT_EQ(shell.filters.back()[0].extensions, std::vector<std::string>{"pdf"});
}

TEST_F(CommandsTest, SaveRefusesBadBase64WithoutADialog) {
    // Offsets count decoded JSON characters and symbols are given as byte values. In QR== the R
    // (82) stands for 17, binary 010001, whose low four bits belong to no byte and must be zero.
    // The escaped \n reaches the decoder as byte 10 after the four characters QUJD. The minus sign
    // (45) belongs to the URL-safe alphabet, which is not accepted.
    const std::pair<const char*, const char*> cases[] = {
        {"QQ", "error Invalid padding"},
        {"QR==", "error Invalid last symbol 82, offset 1."},
        {"QUJD\\nRA==", "error Invalid symbol 10, offset 4."},
        {"QQ-_", "error Invalid symbol 45, offset 2."},
    };
    // The data is spliced in raw, because save() would quote the backslash again and the decoder
    // would see a backslash instead of a line feed.
    for (const auto& [data, expected] : cases)
        EXPECT_EQ(run("save_pdf", std::string("{\"data\":\"") + data + "\",\"name\":\"a.pdf\"}"), expected) << data;
    // Decoding comes before the dialog, so the user never picks a place for data that can't be
    // written.
    EXPECT_TRUE(shell.suggested_names.empty());
}

// data may instead name an upload the page made before the call: its bytes are written as they came.
TEST_F(CommandsTest, SaveTakesTheBytesOfAnUpload) {
    TempDir dir;
    // Records the ids the command asks for, which shows not only the answer but also whether an
    // upload was touched at all.
    std::vector<std::string> asked;
    const UploadTaker taker = [&asked](std::string_view id) -> std::optional<ByteBuffer> {
        asked.emplace_back(id);
        if (id != "7") return std::nullopt;
        ByteBuffer bytes{std::make_unique<std::uint8_t[]>(3), 3};
        // Copied by count, as the NUL in the middle would end a C string after the percent sign.
        std::copy_n("%\0P", 3, bytes.data.get());
        return bytes;
    };
    const auto save_with = [&](const std::string& args, const UploadTaker& take) {
        RecordedCall recorded;
        // This 7 is the caller's window and has nothing to do with the upload id "7".
        Call call = recorded.make("save_pdf", args, 7, take);
        commands.dispatch(call, shell);
        shell.run_tasks();
        return recorded.only();
    };
    const std::string map_error =
        "error invalid args `data` for command `save_pdf`: invalid type: map, expected a string";
    const std::string no_name =
        "error invalid args `name` for command `save_pdf`: command save_pdf missing required key name";
    struct Case {
        std::string args;
        std::string answer;
        std::vector<std::string> asked;
    };
    // The upload is asked for only once the other arguments are known to be good: a missing or
    // wrong name leaves asked empty. The object must hold the single key upload with a string
    // value; a number, a second key or an empty object gets the same error as any map. In the last
    // case the JSON breaks off after a well-formed data, yet nothing read before the break is
    // used, so data counts as missing.
    const Case cases[] = {
        {R"({"data":{"upload":"7"},"name":"a.pdf"})", "json \"up.pdf\"", {"7"}},
        {R"({"name":"a.pdf","data":{"upload":"8"}})", "error no such upload", {"8"}},
        {R"({"data":{"upload":"7"}})", no_name, {}},
        {R"({"data":{"upload":"7"},"name":5})",
         "error invalid args `name` for command `save_pdf`: invalid type: integer `5`, expected a string",
         {}},
        {R"({"data":{"upload":7},"name":"a.pdf"})", map_error, {}},
        {R"({"data":{"upload":"7","more":1},"name":"a.pdf"})", map_error, {}},
        {R"({"data":{},"name":"a.pdf"})", map_error, {}},
        {R"({"data":{"upload":"7"},"name":"a.pdf","x":{"upload":[}})",
         "error invalid args `data` for command `save_pdf`: command save_pdf missing required key data",
         {}},
    };
    choose(dir / "up.pdf");
    for (const auto& c : cases) {
        asked.clear();
        EXPECT_EQ(save_with(c.args, taker), c.answer) << c.args;
        EXPECT_EQ(asked, c.asked) << c.args;
    }
    EXPECT_EQ(test::read_file(dir / "up.pdf"), std::string("%\0P", 3));
    // The unknown id "8" has to fail before the dialog opens, and so do the argument errors, which
    // leaves one suggestion from eight calls.
    EXPECT_EQ(shell.suggested_names.size(), 1u) << "a dialog only for the upload that was there";
    // A shell that takes no uploads has none to give.
    EXPECT_EQ(save_with(R"({"data":{"upload":"7"},"name":"a.pdf"})", {}), "error no such upload");
}

TEST_F(CommandsTest, SaveCancelledWritesNothing) {
    TempDir dir;
    // From the folder where the suggested name would land, with a file of that name already there.
    const auto cwd = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is put back right after the save,
    // before any check.
    std::filesystem::current_path(dir.path());
    test::write_file(dir / "doc.pdf", "old");
    // The cancelled choice carries a path on purpose: the kind must decide, or the relative
    // doc.pdf would overwrite the old file here.
    shell.dialog = [] { return DialogChoice{DialogChoice::Kind::Cancelled, "doc.pdf"}; };
    const std::string answer = save("QQ==", "doc.pdf");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(answer, "json null");
    EXPECT_EQ(shell.suggested_names, std::vector<std::string>{"doc.pdf"});
    EXPECT_TRUE(shell.confirm_paths.empty());
    // The exact listing would also reveal a temporary file left behind.
    EXPECT_EQ(dir.entries(), std::set<std::string>{"doc.pdf"});
    EXPECT_EQ(test::read_file(dir / "doc.pdf"), "old");
}

TEST_F(CommandsTest, SaveForcesThePdfExtension) {
    TempDir dir;
    test::write_file(dir / "notes.txt", "my notes");
    // Only the last extension is replaced, so archive.tar.gz keeps its .tar, and a bare trailing
    // dot counts as an empty extension. A name that is just ".pdf" has no extension, its dot being
    // the leading one, and gets one added. A .PDF in capitals already passes and keeps its
    // spelling.
    const std::pair<const char*, const char*> cases[] = {
        {"notes.txt", "notes.pdf"}, {"plain", "plain.pdf"},
        {"dot.", "dot.pdf"},        {"archive.tar.gz", "archive.tar.pdf"},
        {".pdf", ".pdf.pdf"},       {"Report.PDF", "Report.PDF"},
    };
    for (const auto& [chosen, written] : cases) {
        choose(dir / chosen);
        // The answer carries the name of the file as written, without its folder, so the page
        // learns of a changed extension.
        EXPECT_EQ(save("QQ=="), std::string("json \"") + written + "\"");
        // QQ== decodes to one byte: each Q is 16, binary 010000, and the first eight of the twelve
        // bits are 01000001, the letter A.
        EXPECT_EQ(test::read_file(dir / written), "A") << written;
    }
    // The user picked notes.txt, but only notes.pdf may be written; the chosen file itself stays
    // untouched.
    EXPECT_EQ(test::read_file(dir / "notes.txt"), "my notes");
    // None of the forced names existed before, so there was nothing to ask about.
    EXPECT_TRUE(shell.confirm_paths.empty());
}

TEST_F(CommandsTest, SaveAsksBeforeAForcedPathReplacesAFile) {
    TempDir dir;
    test::write_file(dir / "notes.pdf", "keep me");
    // A save dialog can only ask about the name chosen in it, notes.txt. The path forced from it,
    // notes.pdf, is one the user never saw, so the host has to ask itself before replacing it.
    choose(dir / "notes.txt");
    // The fake declines unless told otherwise, and a refusal answers null just as a cancelled
    // dialog does.
    EXPECT_EQ(save("QQ=="), "json null");
    EXPECT_EQ(shell.confirm_paths, std::vector<std::string>{dir / "notes.pdf"});
    EXPECT_EQ(test::read_file(dir / "notes.pdf"), "keep me");
    EXPECT_EQ(dir.entries(), std::set<std::string>{"notes.pdf"});

    shell.confirm = [] { return true; };
    EXPECT_EQ(save("QQ=="), "json \"notes.pdf\"");
    EXPECT_EQ(test::read_file(dir / "notes.pdf"), "A");
}

TEST_F(CommandsTest, AFailingHandlerStillAnswersOnce) {
    // The exception is thrown inside the pool task and must become the answer there: escaping, it
    // would leave the page's call open.
    shell.dialog = []() -> DialogChoice { throw std::runtime_error("the dialog broke"); };
    EXPECT_EQ(save("QQ=="), "error the dialog broke");
    // Something that is no std::exception has no message to pass on, so a fixed text answers.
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
    // "!" is not valid base64, but that never matters: this task is dropped without being run. Its
    // save counts as under way from the dispatch on.
    Call b = second.make("save_pdf", "{\"data\":\"!\",\"name\":\"b.pdf\"}");
    commands.dispatch(a, shell);
    commands.dispatch(b, shell);
    ASSERT_EQ(shell.tasks.size(), 2u);
    auto waiting = std::async(std::launch::async, [&] { commands.wait_for_saves(); });
    // A timeout is the wanted result: the wait is still blocked. A wait that ended too early would
    // show as ready within these 50 ms.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // Taken off the queue and run alone, so that the second save stays open. The function object
    // lives on until the test ends, so a save has to end when its task has run and can't rely on
    // the task being destroyed.
    auto task = std::move(shell.tasks.front());
    shell.tasks.pop_front();
    task();
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    shell.tasks.clear();  // a task the pool drops without running it ends its save too
    // Five seconds is only the upper limit; wait_for returns as soon as the other thread is done.
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(test::read_file(dir / "a.pdf"), "A");
    // Reads are not saves: nothing waits for them.
    RecordedCall read;
    Call c = read.make("read_pdf", "{\"path\":\"a.pdf\"}");
    commands.dispatch(c, shell);
    // The read's task is still queued, and this very thread is the one that runs it below, so
    // waiting for reads as well would hang here.
    commands.wait_for_saves();
    shell.run_tasks();
}

TEST_F(CommandsTest, APoolThatRefusesTheTaskStillAnswers) {
    // Overrides spawn alone and throws before taking the task, as a system without threads to
    // spare might.
    struct RefusingShell : FakeShell {
        void spawn(std::function<void()>) override { throw std::runtime_error("no worker thread"); }
    } refusing;
    RecordedCall recorded;
    Call call = recorded.make("read_pdf", "{\"path\":\"a.pdf\"}");
    // dispatch has to catch the failure itself and answer on the calling thread, since no task
    // exists that could do it later.
    commands.dispatch(call, refusing);
    EXPECT_EQ(recorded.only(), "error no worker thread");
}

}  // namespace
}  // namespace ovelo
