// read_pdf for the web process's extension: in every case the answer read_pdf gives, except that a regular file
// comes as a descriptor opened for reading only; and the parallel fill the extension reads such a file with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "child_process_posix.hpp"
#include "commands_fixture.hpp"
#include "host/io_error.hpp"
#include "host/pending.hpp"
#include "host/read_pdf_handover_posix.hpp"
#include "host/readable_file_posix.hpp"

namespace ovelo {
namespace {

using test::CommandsTest;
using test::TempDir;

// The handover as read_pdf's answer would read: a handed file is read here, to its end.
std::string described(Handover handover) {
    if (auto* file = std::get_if<HandedFile>(&handover)) {
        return "bytes " + test::bytes_text(read_all(readable(std::move(file->fd))));
    }
    if (const auto* bytes = std::get_if<ByteBuffer>(&handover)) return "bytes " + test::bytes_text(*bytes);
    return "error " + std::get<ErrorResult>(handover).text;
}

std::string path_args(const std::string& path) { return nlohmann::json{{"path", path}}.dump(); }

TEST_F(CommandsTest, TheHandoverAnswersAsReadPdfDoes) {
    TempDir dir;
    test::write_file(dir / "SCAN.PDF", "%PDF-1.7 scan");
    test::write_file(dir / "empty.pdf", "");
    test::write_file(dir / "fake.pdf", std::string("just text\n\x00\xFF", 12));
    ::mkdir((dir / "x.pdf").c_str(), 0755);
    const std::string cases[] = {
        path_args(dir / "SCAN.PDF"),
        path_args(dir / "empty.pdf"),
        path_args(dir / "fake.pdf"),
        path_args(dir / "missing.pdf"),
        path_args(dir / "notes.txt"),
        path_args(dir / ".pdf"),
        path_args(dir / "x.pdf"),
        path_args(dir / "fake.pdf/inner.pdf"),
        path_args(dir / "notes.txt" + std::string("\0.pdf", 5)),
        "{\"mode\":1,\"path\":" + json_quote(dir / "SCAN.PDF") + ",\"x\":null}",
        "{}",
        "{\"path\":5}",
        "{\"path\":null}",
        "not json",
    };
    for (const std::string& args : cases) EXPECT_EQ(described(read_pdf_handover(args)), run("read_pdf", args)) << args;
}

// A command-line name that is not UTF-8 opens when the page asks for the text it was listed as, whichever way the
// call comes; the text itself names no file.
TEST_F(CommandsTest, ACommandLineNameThatIsNotUtf8OpensByTheTextItWasListedAs) {
    TempDir dir;
    const std::string name = dir / "r\xE9sum\xE9.pdf";
    test::write_file(name, "%PDF latin-1");
    CommandLineFiles files = collect_pending({name, dir / "plain.pdf"});
    ASSERT_EQ(files.list.size(), 2u);
    const std::string text = files.list[0];
    keep_argument_names(std::move(files.names));
    const std::string by_command = run("read_pdf", path_args(text));
    const std::string by_handover = described(read_pdf_handover(path_args(text)));
    keep_argument_names({});
    EXPECT_EQ(by_command, "bytes %PDF latin-1");
    EXPECT_EQ(by_handover, by_command);
    EXPECT_EQ(run("read_pdf", path_args(text)), "error No such file or directory (os error 2)");
}

TEST(ReadPdfHandover, OnlyARegularFileIsHandedOverAndOnlyForReading) {
    TempDir dir;
    test::write_file(dir / "a.pdf", "%PDF-1.7");
    auto handed = read_pdf_handover(path_args(dir / "a.pdf"));
    ASSERT_TRUE(std::holds_alternative<HandedFile>(handed));
    const int fd = std::get<HandedFile>(handed).fd.get();
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "the descriptor leaks into no program the host starts";

    // A pipe is read by the host, as read_pdf reads it.
    const std::string fifo = dir / "pipe.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { test::write_file(fifo, "from a pipe"); });
    auto piped = read_pdf_handover(path_args(fifo));
    writer.join();
    ASSERT_TRUE(std::holds_alternative<ByteBuffer>(piped));
    EXPECT_EQ(test::bytes_text(std::get<ByteBuffer>(piped)), "from a pipe");
}

// A file whose every byte tells its place, so a part read into the wrong place shows.
std::string numbered(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return text;
}

// A regular file of size bytes that costs no disk: all of it a hole.
void make_sparse(const std::string& path, off_t size) {
    test::write_file(path, "");
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

TEST(ReadPdfHandover, AFileLargerThanThePageCanHoldIsRefusedAndNotHandedOver) {
    TempDir dir;
    const off_t largest = static_cast<off_t>(k_largest_document);
    make_sparse(dir / "huge.pdf", largest + 1);
    // Its 4 GiB are never read here, not even when the check is wrong.
    const auto huge = read_pdf_handover(path_args(dir / "huge.pdf"));
    ASSERT_TRUE(std::holds_alternative<ErrorResult>(huge)) << "the file was handed over or read";
    EXPECT_EQ(std::get<ErrorResult>(huge).text, "file too large");
    make_sparse(dir / "largest.pdf", largest);
    EXPECT_TRUE(std::holds_alternative<HandedFile>(read_pdf_handover(path_args(dir / "largest.pdf"))));
}

// Whatever the file is, a read holds at most `largest` bytes: one more is the read error, never more memory.
TEST(ReadAll, StopsAtTheLargestDocument) {
    TempDir dir;
    constexpr std::size_t largest = 100000;
    const struct {
        const char* kind;
        bool pipe;
        std::size_t size;
        const char* expected;
    } cases[] = {
        {"regular file of the largest size", false, largest, "bytes"},
        {"regular file one byte longer", false, largest + 1, "error file too large"},
        {"pipe of the largest size", true, largest, "bytes"},
        {"pipe one byte longer", true, largest + 1, "error file too large"},
    };
    for (const auto& c : cases) {
        const std::string path = dir / (std::string(c.kind) + ".pdf");
        const std::string content = numbered(c.size);
        std::thread writer;
        if (c.pipe) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            writer = std::thread([&] { test::write_file(path, content); });
        } else {
            test::write_file(path, content);
        }
        std::string outcome;
        try {
            const ByteBuffer bytes = read_all(open_readable(path), largest);
            outcome = test::bytes_text(bytes) == content ? "bytes" : "other bytes";
        } catch (const IoError& e) {
            outcome = std::string("error ") + e.what();
        }
        if (writer.joinable()) {
            // A writer the read stopped listening to is let go.
            const int drain = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
            writer.join();
            if (drain >= 0) ::close(drain);
        }
        EXPECT_EQ(outcome, c.expected) << c.kind;
    }
}

// The address space the process has mapped so far, in bytes.
std::size_t mapped_bytes() {
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A link to /dev/zero never ends: the read stops with the error instead of growing until the process is killed.
// The child may map 1 GiB beyond what it has (a sanitizer's reservations are already far more), more than the
// lowered largest size and less than what an unbounded read would take.
TEST(ReadAll, AnEndlessDeviceAnswersTheErrorInABoundedAddressSpace) {
    TempDir dir;
    ASSERT_EQ(::symlink("/dev/zero", (dir / "z.pdf").c_str()), 0);
    const auto answer = test::run_in_child(
        [&]() -> std::string {
            const rlim_t room = mapped_bytes() + (1ul << 30);
            const rlimit limit{room, room};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) return "no limit";
            try {
                return "bytes " + std::to_string(read_all(open_readable(dir / "z.pdf"), 256u << 20).size);
            } catch (const IoError& e) {
                return std::string("error ") + e.what();
            }
        },
        false);
    ASSERT_TRUE(answer) << "the child was killed or could not start";
    EXPECT_EQ(*answer, "error file too large");
}

TEST(FillFromStart, ReadsThePartsIntoTheirPlacesAndLeavesThePositionAfterThem) {
    TempDir dir;
    constexpr std::size_t MB = 1u << 20;
    const struct {
        std::size_t file;   // the file's length now
        std::size_t asked;  // the length it had when opened
        unsigned parts;
    } cases[] = {
        {40 * MB + 7, 40 * MB + 7, 4},  // parts of 10 MB
        {100 * MB + 3, 100 * MB + 3, 4},
        {9, 9, 4},  // too small to split
        {0, 0, 4},
        {40 * MB, 50 * MB, 4},  // shrunk: the last part comes short
        {20 * MB, 50 * MB, 4},  // shrunk more: the second comes short, the others empty
        {33 * MB, 33 * MB, 1},
    };
    for (const auto& c : cases) {
        const std::string content = numbered(c.file);
        test::write_file(dir / "f.pdf", content);
        const ReadableFile file = open_readable(dir / "f.pdf");
        std::string into(c.asked, '\xAA');
        const std::size_t filled =
            fill_from_start(file, reinterpret_cast<std::uint8_t*>(into.data()), c.asked, c.parts);
        const std::string label = std::to_string(c.file) + " of " + std::to_string(c.asked);
        EXPECT_EQ(filled, std::min(c.file, c.asked)) << label;
        EXPECT_TRUE(into.compare(0, filled, content, 0, filled) == 0) << label;
        EXPECT_EQ(::lseek(file.fd.get(), 0, SEEK_CUR), static_cast<off_t>(filled)) << label;
    }
}

TEST(FillFromStart, AFailureIsTheSystemsText) {
    TempDir dir;
    const ReadableFile folder = open_readable(dir.path());
    std::uint8_t into[16];
    try {
        fill_from_start(folder, into, sizeof into, 4);
        ADD_FAILURE() << "a folder was read";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Is a directory (os error 21)");
    }
}

}  // namespace
}  // namespace ovelo
