// The Windows file layer: whole-file reads, saves through a temporary file, and the I/O error texts, which
// are the system's own (Wine words them differently from Windows, so most checks ask the system).
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/file_read.hpp"
#include "host/file_swap_win.hpp"
#include "host/file_write.hpp"
#include "host/io_error.hpp"
#include "host/long_path_win.hpp"
#include "host_test_support.hpp"

namespace ovelo {
namespace {

using test::TempDir;

// FormatMessageW's own text for code, as UTF-8 without the trailing line break.
std::string system_text(DWORD code) {
    // FormatMessageW gives the length without the terminator, or 0 when it knows no text, and then
    // the result is an empty string. Language 0 lets the system pick the language, so the tests
    // built on this compare with whatever the system speaks.
    wchar_t text[1024];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  1024, nullptr);
    while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r' || text[length - 1] == L' ')) --length;
    // Room enough: a UTF-16 unit takes at most 3 bytes in UTF-8, so 1024 of them need 3072.
    char utf8[4096];
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8, sizeof utf8, nullptr, nullptr);
    return std::string(utf8, static_cast<std::size_t>(size));
}

// The whole text an I/O error must carry: the system's words, then the code in decimal, so code 5
// ends in " (os error 5)".
std::string expected_error(DWORD code) { return system_text(code) + " (os error " + std::to_string(code) + ")"; }

// Wine's ntdll.dll exports wine_get_version and Windows' does not. The module is loaded in every
// process, so its handle is there without loading anything.
bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Copies the text into a buffer that owns its bytes. Empty text gives a zero-length array, not a
// null pointer.
ByteBuffer bytes_of(std::string_view text) {
    ByteBuffer buffer{std::make_unique<std::uint8_t[]>(text.size()), text.size()};
    std::copy(text.begin(), text.end(), buffer.data.get());
    return buffer;
}

// Folds both outcomes into one string a test can compare: the prefix keeps a file whose content
// reads like an error apart from a real failure. An exception other than IoError passes through
// and fails the test.
std::string read(const std::string& path) {
    try {
        return "bytes " + test::bytes_text(read_whole_file(path));
    } catch (const IoError& e) {
        return std::string("error ") + e.what();
    }
}

// The same folding for a save, which has no content to give back: "saved", or "error " and the
// text.
std::string save(const std::string& path, std::string_view content) {
    try {
        replace_file(path, bytes_of(content));
        return "saved";
    } catch (const IoError& e) {
        return std::string("error ") + e.what();
    }
}

// A handle of the test's own on path that shares nothing, as a program that holds the file open does.
class HeldOpen {
public:
    // Share mode 0 makes later opens for reading, writing or deleting fail with a sharing
    // violation until the handle closes. OPEN_EXISTING creates nothing, so a missing file leaves
    // the handle invalid, which is why the tests assert held() first.
    explicit HeldOpen(const std::string& path)
        : handle_(CreateFileW(test::fs_path(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldOpen() { CloseHandle(handle_); }
    // A copy would close the same handle a second time.
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

TEST(WindowsIoErrorText, IsTheSystemsMessageForTheCodeWithTheCode) {
    for (const DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,
                             ERROR_FILE_EXISTS, ERROR_DISK_FULL, ERROR_INVALID_NAME, ERROR_NO_UNICODE_TRANSLATION}) {
        const std::string text = io_error_text(static_cast<int>(code));
        EXPECT_EQ(text, expected_error(code)) << code;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code;
        // The comparison above would also pass if both sides had no words at all. This asks for
        // more than the frame and the digits: for code 2, more than 12 + 1 characters.
        EXPECT_GT(text.size(), std::string(" (os error )").size() + std::to_string(code).size()) << code;
    }
}

// Windows' own English texts; Wine has texts of its own, and other languages have theirs.
TEST(WindowsIoErrorText, WindowsWordsInEnglish) {
    if (under_wine()) GTEST_SKIP() << "Wine's system messages differ from Windows'";
    // Only the primary language is compared, so British and American English both run the check.
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_ENGLISH) GTEST_SKIP() << "the system speaks another language";
    const std::pair<DWORD, const char*> cases[] = {
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified. (os error 2)"},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified. (os error 3)"},
        {ERROR_ACCESS_DENIED, "Access is denied. (os error 5)"},
        {ERROR_SHARING_VIOLATION,
         "The process cannot access the file because it is being used by another process. (os error 32)"},
        {ERROR_DISK_FULL, "There is not enough space on the disk. (os error 112)"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(io_error_text(static_cast<int>(code)), text) << code;
}

TEST(WindowsFileRead, ReadsWholeFilesByTheirUtf8Names) {
    TempDir dir;
    std::string big(5 << 20, '\0');
    // Unsigned arithmetic, cut to the low byte: i = 1 gives 7919 >> 3 = 989, kept as 0xDD. The
    // pattern repeats every 2048 bytes and holds each byte value, so zeros and line-break bytes
    // occur all through the file.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);
    // The explicit length 13 keeps what follows the NUL in the binary case; without it the string
    // would end after "%PDF". The last name has UTF-8 sequences of two, three and four bytes, the
    // longest of which becomes a surrogate pair in a wide path.
    const std::pair<std::string, std::string> cases[] = {
        {"empty.pdf", ""},
        {"binary.pdf", std::string("%PDF\0\r\n\xFF\x1A end", 13)},
        {"big.pdf", big},
        {"R\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.pdf", "named"},
    };
    for (const auto& [name, content] : cases) {
        test::write_file(dir / name, content);
        // Compared inside EXPECT_TRUE so that a failure does not print 5 MiB of content.
        EXPECT_TRUE(read(dir / name) == "bytes " + content) << name;
    }
}

TEST(WindowsFileRead, FailuresGiveTheSystemsText) {
    TempDir dir;
    test::write_file(dir / "held.pdf", "%PDF");
    // Taken after the file is written, since the handle would refuse that write too. Declared
    // after dir, it is closed before dir is destroyed.
    const HeldOpen held(dir / "held.pdf");
    ASSERT_TRUE(held.held());
    // A missing file and a missing folder on the way to it have different codes, and a folder
    // opened as if it were a file is refused as access denied.
    const std::pair<std::string, DWORD> cases[] = {
        {dir / "missing.pdf", ERROR_FILE_NOT_FOUND},
        {dir / "no folder/a.pdf", ERROR_PATH_NOT_FOUND},
        {dir.path(), ERROR_ACCESS_DENIED},
        {dir / "held.pdf", ERROR_SHARING_VIOLATION},
    };
    for (const auto& [path, code] : cases) EXPECT_EQ(read(path), "error " + expected_error(code)) << path;
    // The byte 0xFF never occurs in UTF-8, so this name cannot be turned into a wide path, and the
    // conversion's own code is expected.
    EXPECT_EQ(read(dir / "bad\xFF.pdf"), "error " + expected_error(ERROR_NO_UNICODE_TRANSLATION));
}

// A pipe has no length: it is read until its writer closes it.
TEST(WindowsFileRead, ReadsAPipeToItsEnd) {
    // The process id keeps test runs going on at the same time from meeting on one pipe.
    const std::wstring name = L"\\\\.\\pipe\\ovelo-test-" + std::to_wstring(GetCurrentProcessId());
    // Made before the reader starts, so that the name is already there to open.
    const HANDLE server =
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    // More than the 65536-byte buffer asked for, so one buffer's worth is not the whole content
    // and the reader has to go on to the end.
    const std::string content(300000, 'p');
    // On a thread of its own because connecting, writing and flushing can each wait for the
    // reader, which runs on the test's thread.
    std::thread writer([&] {
        // If the reader has already opened the pipe, this fails with ERROR_PIPE_CONNECTED and the
        // write works all the same, so the result is not looked at.
        ConnectNamedPipe(server, nullptr);
        DWORD written = 0;
        WriteFile(server, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        FlushFileBuffers(server);  // until the reader has it all, then closing ends the pipe for it
        CloseHandle(server);
    });
    const std::string answer = read(test::utf8_text(name));
    // Only after the read: joining first would wait for a writer that is itself waiting for its
    // reader.
    writer.join();
    EXPECT_TRUE(answer == "bytes " + content) << answer.substr(0, 80);
}

TEST(WindowsFileWrite, CreatesAndReplacesLeavingOnlyTheFile) {
    TempDir dir;
    test::write_file(dir / "old.pdf", "old content that is longer");
    // The new content of old.pdf is shorter than the old, so a leftover tail would show when it is
    // read back.
    const std::pair<std::string, std::string> cases[] = {
        {"old.pdf", "ABC"},
        {"new.pdf", "A"},
        {"empty.pdf", ""},
        {"\xC3\xBC\xF0\x9F\x98\x80.pdf", "named"},
    };
    for (const auto& [name, content] : cases) {
        EXPECT_EQ(save(dir / name, content), "saved") << name;
        EXPECT_EQ(test::read_file(dir / name), content) << name;
    }
    // The exact set of names shows that no temporary file is left beside the saved ones.
    EXPECT_EQ(dir.entries(),
              (std::set<std::string>{"old.pdf", "new.pdf", "empty.pdf", "\xC3\xBC\xF0\x9F\x98\x80.pdf"}));
    // Backslashes and a trailing "." component name the same file.
    EXPECT_EQ(save(dir.path() + "\\old.pdf\\.", "D"), "saved");
    EXPECT_EQ(test::read_file(dir / "old.pdf"), "D");
    EXPECT_EQ(dir.entries().size(), 4u);
}

TEST(WindowsFileWrite, FailuresKeepTheOldFileAndLeaveNoTemporaryFile) {
    TempDir dir;
    std::filesystem::create_directory(test::fs_path(dir / "folder.pdf"));
    test::write_file(dir / "read-only.pdf", "read-only content");
    // Set after the content is written, since a read-only file cannot be opened for writing.
    ASSERT_TRUE(SetFileAttributesW(test::fs_path(dir / "read-only.pdf").c_str(), FILE_ATTRIBUTE_READONLY));
    test::write_file(dir / "held.pdf", "held content");
    // Behind a pointer so that the test can let the file go halfway through, while the scratch
    // folder is still in use.
    auto held = std::make_unique<HeldOpen>(dir / "held.pdf");
    ASSERT_TRUE(held->held());

    const std::pair<std::string, DWORD> cases[] = {
        {dir / "folder.pdf", ERROR_ACCESS_DENIED},
        {dir.path() + "\\", ERROR_ACCESS_DENIED},  // names the scratch folder itself
        {dir / "read-only.pdf", ERROR_ACCESS_DENIED},
        {dir / "missing/a.pdf", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& [path, code] : cases) EXPECT_EQ(save(path, "new"), "error " + expected_error(code)) << path;
    // Written in full, then refused at the swap: the system calls it a sharing violation, or (ReplaceFileW on
    // Windows) a replaced file it could not remove.
    const std::string held_answer = save(dir / "held.pdf", "new");
    EXPECT_TRUE(held_answer == "error " + expected_error(ERROR_SHARING_VIOLATION) ||
                held_answer == "error " + expected_error(ERROR_UNABLE_TO_REMOVE_REPLACED))
        << held_answer;
    // Let go before the contents are read back: the handle shares nothing, so it would refuse the
    // test's own reading as well.
    held.reset();
    EXPECT_EQ(test::read_file(dir / "read-only.pdf"), "read-only content");
    EXPECT_EQ(test::read_file(dir / "held.pdf"), "held content");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"folder.pdf", "read-only.pdf", "held.pdf"}));
    // Once nobody holds it, the same save goes through.
    EXPECT_EQ(save(dir / "held.pdf", "new"), "saved");
    EXPECT_EQ(test::read_file(dir / "held.pdf"), "new");
    // DeleteFileW refuses a read-only file, so the attribute comes off before the scratch folder
    // goes.
    SetFileAttributesW(test::fs_path(dir / "read-only.pdf").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The swap of a written temporary file, against every outcome of the system's calls: the codes each call gives
// in turn (its last one from then on), and what must become of the save and of the temporary file.
TEST(WindowsFileSwap, NeverDeletesTheOnlyCompleteCopyAndTriesAgainWhileAFileIsHeld) {
    using Codes = std::vector<DWORD>;
    const struct {
        const char* name;
        // Picks the first call: replace when the target is there, otherwise move, with no replace
        // at all.
        bool exists;
        // Codes in the order of the calls, 0 for success. An empty list stands for a call that
        // must not be made.
        Codes replace;
        Codes move;
        DWORD error;
        // True in the two rows where the replace call took the old file from its name and the move
        // then failed for good: the temporary file is then the only complete copy of the save.
        // Where the old file still stands, or the name was new, a failed save keeps nothing.
        bool keep_temporary;
        // The calls expected in all. A code that counts as "held" is tried 9 times before the save
        // gives up, the first try included; other failures end after one.
        int replaces;
        int moves;
    } cases[] = {
        {"replaced", true, {0}, {}, 0, false, 1, 0},
        {"a new name", false, {}, {0}, 0, false, 0, 1},
        {"the old file vanished meanwhile", true, {ERROR_FILE_NOT_FOUND}, {0}, 0, false, 1, 1},
        {"old file gone (1176), then moved", true, {ERROR_UNABLE_TO_MOVE_REPLACEMENT}, {0}, 0, false, 1, 1},
        {"old file gone (1176), move refused: the temporary file stays",
         true,
         {ERROR_UNABLE_TO_MOVE_REPLACEMENT},
         {ERROR_PATH_NOT_FOUND},
         ERROR_PATH_NOT_FOUND,
         true,
         1,
         1},
        {"old file renamed (1177), move held, then moved",
         true,
         {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2},
         {ERROR_SHARING_VIOLATION, 0},
         0,
         false,
         1,
         2},
        {"old file renamed (1177), move held for good: the temporary file stays",
         true,
         {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2},
         {ERROR_SHARING_VIOLATION},
         ERROR_SHARING_VIOLATION,
         true,
         1,
         9},
        {"held by a scanner, then replaced",
         true,
         {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, 0},
         {},
         0,
         false,
         3,
         0},
        {"old file could not be removed, then replaced",
         true,
         {ERROR_UNABLE_TO_REMOVE_REPLACED, 0},
         {},
         0,
         false,
         2,
         0},
        {"held for good: the old file stays",
         true,
         {ERROR_SHARING_VIOLATION},
         {},
         ERROR_SHARING_VIOLATION,
         false,
         9,
         0},
        {"a full disk is not tried again", true, {ERROR_DISK_FULL}, {}, ERROR_DISK_FULL, false, 1, 0},
        {"a new name taken meanwhile by a folder", false, {}, {ERROR_ACCESS_DENIED}, ERROR_ACCESS_DENIED, false, 0, 9},
    };
    for (const auto& c : cases) {
        int replaces = 0;
        int moves = 0;
        int pauses = 0;
        // Gives the code for this call and counts it. With {ERROR_SHARING_VIOLATION,
        // ERROR_ACCESS_DENIED, 0} the third call succeeds; a list of one code repeats it for as
        // long as it is asked. An empty list answers with an error, and the count then gives the
        // unexpected call away.
        const auto next = [](const Codes& codes, int& count) {
            const DWORD code =
                codes.empty() ? ERROR_INVALID_FUNCTION : codes[std::min<std::size_t>(count, codes.size() - 1)];
            ++count;
            return code;
        };
        const SwapOutcome outcome =
            swap_into_place(c.exists, {[&] { return next(c.replace, replaces); }, [&] { return next(c.move, moves); },
                                       [&](int again) {
                                           ++pauses;
                                           EXPECT_GE(again, 1);
                                       }});
        EXPECT_EQ(outcome.error, c.error) << c.name;
        EXPECT_EQ(outcome.keep_temporary, c.keep_temporary) << c.name;
        EXPECT_EQ(replaces, c.replaces) << c.name;
        EXPECT_EQ(moves, c.moves) << c.name;
        // A pause comes between two tries of the same call, not before the first try nor on going
        // from replace to move. Three replaces make 3 - 1 = 2 pauses; one replace and two moves
        // make 3 - 1 - 1 = 1.
        EXPECT_EQ(pauses, replaces + moves - (replaces > 0) - (moves > 0)) << c.name;
    }
}

// Replaced, or written in place when it has two names.
TEST(WindowsFileWrite, AFileHeldForAMomentIsSavedOnceItIsLetGo) {
    for (const bool linked : {false, true}) {
        TempDir dir;
        test::write_file(dir / "scanned.pdf", "old");
        if (linked) {
            ASSERT_TRUE(CreateHardLinkW(test::fs_path(dir / "other.pdf").c_str(),
                                        test::fs_path(dir / "scanned.pdf").c_str(), nullptr));
        }
        auto held = std::make_unique<HeldOpen>(dir / "scanned.pdf");
        ASSERT_TRUE(held->held());
        // Lets go after 100 ms, while the save below is under way, so the save passes only if it
        // goes on trying at least that long. The test's thread does not touch `held` again.
        std::thread scanner([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            held.reset();
        });
        const std::string answer = save(dir / "scanned.pdf", "new");
        scanner.join();
        EXPECT_EQ(answer, "saved") << linked;
        EXPECT_EQ(test::read_file(dir / "scanned.pdf"), "new") << linked;
        // The two hard links or the single file, and no temporary file.
        EXPECT_EQ(dir.entries().size(), linked ? 2u : 1u) << linked;
    }
}

// A file with two names keeps both, as on Linux: the content is written into the file itself.
TEST(WindowsFileWrite, AFileWithSeveralNamesIsWrittenInPlace) {
    TempDir dir;
    test::write_file(dir / "linked.pdf", "old content that is longer");
    ASSERT_TRUE(CreateHardLinkW(test::fs_path(dir / "other name.pdf").c_str(),
                                test::fs_path(dir / "linked.pdf").c_str(), nullptr));
    // First shorter than the old content, then longer: the file must be cut as well as grown.
    for (const std::string content : {"shorter", "and now a good deal longer than the old content was"}) {
        EXPECT_EQ(save(dir / "linked.pdf", content), "saved");
        EXPECT_EQ(test::read_file(dir / "linked.pdf"), content);
        // Swapping in a new file would leave this second name on the old content, so reading it is
        // what tells writing in place from replacing.
        EXPECT_EQ(test::read_file(dir / "other name.pdf"), content);
    }
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"linked.pdf", "other name.pdf"}));
}

// A save never makes a device, a pipe or a stream out of a name that looks like a PDF file.
TEST(WindowsFileWrite, DevicesPipesAndStreamsAreRefused) {
    TempDir dir;
    test::write_file(dir / "x.txt", "text");
    // Device names keep their meaning with an extension after them, and a colon within a file name
    // leads to a stream of that file. All end in ".pdf", so the ending alone cannot tell them from
    // documents.
    for (const std::string& path : {dir / "CON.pdf", dir / "com1.pdf", dir / "x.txt:.pdf", dir / "x.pdf:hidden.pdf",
                                    std::string("\\\\.\\pipe\\ovelo-save.pdf")}) {
        EXPECT_EQ(save(path, "new"), "error " + expected_error(ERROR_ACCESS_DENIED)) << path;
    }
    EXPECT_EQ(test::read_file(dir / "x.txt"), "text");
    // Writing the stream of x.pdf would have created x.pdf itself, which would show up here.
    EXPECT_EQ(dir.entries(), std::set<std::string>{"x.txt"});
}

TEST(WindowsLongPaths, GetThePrefixThatLiftsTheLimit) {
    // The folder has 3 + 120 + 1 + 120 = 244 characters and the file below it 244 + 1 + 30 + 4 =
    // 279, past MAX_PATH (260). The short path must come back unchanged, a share gets the UNC form
    // of the prefix, and a path that has the prefix does not get it twice.
    const std::string folder = "C:\\" + std::string(120, 'a') + "\\" + std::string(120, 'b');
    const std::string longer = folder + "\\" + std::string(30, 'c') + ".pdf";
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\out\\short.pdf", "C:\\out\\short.pdf"},
        {longer, "\\\\?\\" + longer},
        // The system's clean-up the prefix turns off is done first.
        {folder + "/./x/../" + std::string(30, 'c') + ".pdf", "\\\\?\\" + longer},
        {"\\\\server\\share\\" + std::string(250, 'd') + ".pdf",
         "\\\\?\\UNC\\server\\share\\" + std::string(250, 'd') + ".pdf"},
        {"\\\\?\\" + longer, "\\\\?\\" + longer},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(test::utf8_text(system_path(path)), expected) << path;
}

// Wine has no MAX_PATH limit of its own, so there this shows that the prefixed paths reach the same files through
// every call a save and a read make; on Windows it is the limit itself.
TEST(WindowsLongPaths, FilesPastMaxPathAreSavedAndRead) {
    TempDir dir;
    std::string folder = dir.path();
    // Each level adds 101 characters, so three make 303 and pass MAX_PATH however short the
    // scratch folder's own path is.
    for (const char part : {'a', 'b', 'c'}) {
        folder += "\\" + std::string(100, part);
        ASSERT_TRUE(CreateDirectoryW(system_path(folder).c_str(), nullptr)) << GetLastError();
    }
    const std::string file = folder + "\\document.pdf";
    ASSERT_GT(file.size(), static_cast<std::size_t>(MAX_PATH));
    EXPECT_FALSE(path_exists(file));
    // Two saves to go both ways: the first makes a new file, the second replaces one that exists.
    EXPECT_EQ(save(file, "first"), "saved");
    EXPECT_EQ(save(file, "second"), "saved");
    EXPECT_TRUE(path_exists(file));
    EXPECT_EQ(read(file), "bytes second");
    DeleteFileW(system_path(file).c_str());
    // Innermost first, as RemoveDirectoryW takes only empty folders. Cutting at the last backslash
    // gives the parent, and after three rounds the scratch folder itself is left.
    for (int level = 0; level < 3; ++level) {
        RemoveDirectoryW(system_path(folder).c_str());
        folder.resize(folder.rfind('\\'));
    }
}

// A folder whose security lets everyone read but nobody add files.
TEST(WindowsFileWrite, AFolderWithoutWritePermission) {
    TempDir dir;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // P keeps out entries inherited from the parent folder, which might grant writing. OICI hands
    // the one entry, read and execute for everyone, down to files and folders inside.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;GRGX;;;WD)", SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const std::string locked = dir / "locked";
    const bool made = CreateDirectoryW(test::fs_path(locked).c_str(), &attributes);
    // The conversion allocated the descriptor, and LocalFree is how it is given back. This stands
    // before the assertion, which would leave the function on failure.
    LocalFree(descriptor);
    ASSERT_TRUE(made);
    // Tries what the permissions should forbid. Where it works they are not enforced and the test
    // would prove nothing, so it is skipped; the probe file deletes itself when its handle closes.
    const HANDLE probe = CreateFileW(test::fs_path(locked + "/probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        GTEST_SKIP() << "this system ignores the folder's permissions (root under Wine)";
    }
    EXPECT_EQ(save(locked + "/out.pdf", "new"), "error " + expected_error(ERROR_ACCESS_DENIED));
    // Neither the file nor a temporary one was made.
    EXPECT_TRUE(std::filesystem::is_empty(test::fs_path(locked)));
}

// An empty file and a folder both count as existing, and a missing parent folder gives a plain
// false, not an error.
TEST(WindowsFileWrite, PathExists) {
    TempDir dir;
    test::write_file(dir / "a.pdf", "");
    EXPECT_TRUE(path_exists(dir / "a.pdf"));
    EXPECT_TRUE(path_exists(dir.path()));
    EXPECT_FALSE(path_exists(dir / "b.pdf"));
    EXPECT_FALSE(path_exists(dir / "missing/b.pdf"));
}

}  // namespace
}  // namespace ovelo
