// save_pdf never loses data: a disk that fills up part-way, or a destination folder that goes away while
// the dialog is open, leaves any existing file as it was and no temporary file behind. A replaced file keeps
// what it had: its privacy while it is written, its owner, its other names, and a save that the folder alone
// would refuse.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <cstring>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>

#include "child_process_posix.hpp"
#include "host/commands.hpp"
#include "host_test_support.hpp"

namespace ovelo {
namespace {

using test::FakeShell;
using test::RecordedCall;
using test::TempDir;

// "QUJD" is "ABC": 4 base64 symbols for every 3 bytes.
std::string base64_of_abc(std::size_t groups) {
    std::string text;
    text.reserve(groups * 4);
    for (std::size_t i = 0; i < groups; ++i) text += "QUJD";
    return text;
}

class SaveSafetyTest : public testing::Test {
protected:
    Commands commands{std::make_shared<Pending>(std::vector<std::string>{})};
    FakeShell shell;

    // Saves data; the dialog runs before_answer (if any) and then answers path.
    std::string save_to(const std::string& path, const std::string& data, std::function<void()> before_answer = {}) {
        shell.dialog = [path, before_answer] {
            if (before_answer) before_answer();
            return DialogChoice{DialogChoice::Kind::Path, path};
        };
        RecordedCall recorded;
        Call call = recorded.make("save_pdf", nlohmann::json({{"data", data}, {"name", "doc.pdf"}}).dump());
        commands.dispatch(call, shell);
        shell.run_tasks();
        return recorded.only();
    }
};

// A 64 KiB tmpfs mounted over a scratch folder; mounting needs root (or the capability), else the test skips.
class SmallDisk {
public:
    SmallDisk() {
        mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string why_;
};

TEST_F(SaveSafetyTest, AFullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "mounting a 64 KiB tmpfs needs root: " << disk.why();
    const auto& dir = disk.dir();
    test::write_file(dir / "old.pdf", "the old content");
    ::chmod((dir / "old.pdf").c_str(), 0640);

    // Each case saves more than the disk holds; what was there before must still be there after.
    struct Case {
        const char* target;
        std::size_t groups;
    };
    const Case cases[] = {
        {"old.pdf", 40'000},  // 120 KB over an existing file
        {"new.pdf", 40'000},  // 120 KB as a new file
        {"old.pdf", 21'800},  // 65.4 KB: fails within the last pages of the disk
    };
    for (const auto& c : cases) {
        EXPECT_EQ(save_to(dir / c.target, base64_of_abc(c.groups)), "error No space left on device (os error 28)")
            << c.target << " " << c.groups;
        EXPECT_EQ(test::read_file(dir / "old.pdf"), "the old content");
        EXPECT_EQ(dir.entries(), std::set<std::string>{"old.pdf"});
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir / "old.pdf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // What fits is written, so the failures above were the disk's and not the save's.
    EXPECT_EQ(save_to(dir / "old.pdf", base64_of_abc(1'000)), "json \"old.pdf\"");
    EXPECT_EQ(test::read_file(dir / "old.pdf").size(), 3'000u);
    EXPECT_EQ(dir.entries(), std::set<std::string>{"old.pdf"});
}

TEST_F(SaveSafetyTest, ADestinationFolderThatGoesAwayDuringTheDialog) {
    TempDir dir;
    const std::string folder = dir / "out";
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        const char* answer;
        std::set<std::string> left;
    };
    const Case cases[] = {
        {"removed", [&] { std::filesystem::remove_all(folder); }, "error No such file or directory (os error 2)", {}},
        {"replaced by a file",
         [&] {
             std::filesystem::remove_all(folder);
             test::write_file(folder, "a file now");
         },
         "error Not a directory (os error 20)",
         {"out"}},
        {"renamed away",
         [&] { std::filesystem::rename(folder, dir / "moved"); },
         "error No such file or directory (os error 2)",
         {"moved"}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(dir / "moved");
        std::filesystem::create_directory(folder);
        test::write_file(folder + "/old.pdf", "old");
        EXPECT_EQ(save_to(folder + "/old.pdf", "QUJD", c.meanwhile), c.answer) << c.name;
        EXPECT_EQ(dir.entries(), c.left) << c.name;
        if (c.left.count("moved")) {
            // The folder lives on under its new name, with its file untouched and nothing added.
            EXPECT_EQ(test::read_file(dir / "moved/old.pdf"), "old");
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "moved"),
                                    std::filesystem::directory_iterator()),
                      1);
        }
    }
}

// The mode of the first temporary file created in folder, taken the moment it appears.
std::future<mode_t> first_temporary_mode(const std::string& folder) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) throw std::runtime_error("inotify");
    return std::async(std::launch::async, [watch, folder] {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0 || std::string_view(event->name).find(".ovelo-save-") != 0) continue;
                struct stat st {};
                const bool seen = ::stat((folder + "/" + event->name).c_str(), &st) == 0;
                ::close(watch);
                return seen ? static_cast<mode_t>(st.st_mode & 0777) : mode_t{07777};
            }
        }
        ::close(watch);
        return mode_t{07777};
    });
}

TEST_F(SaveSafetyTest, APrivateFileIsNeverReadableByOthersWhileItIsWritten) {
    TempDir dir;
    const std::string file = dir / "private.pdf";
    test::write_file(file, "old");
    ::chmod(file.c_str(), 0600);
    const mode_t old_umask = ::umask(022);
    // A write that ends before its file could be looked at says nothing; the next one is watched again.
    mode_t seen = 07777;
    for (int attempt = 0; attempt < 10 && seen == 07777; ++attempt) {
        auto mode = first_temporary_mode(dir.path());
        EXPECT_EQ(save_to(file, base64_of_abc(4u << 20)), "json \"private.pdf\"");  // 12 MB
        ASSERT_EQ(mode.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        seen = mode.get();
    }
    ::umask(old_umask);
    ASSERT_NE(seen, 07777u) << "no write could be watched";
    EXPECT_EQ(seen, 0600u) << "the content was readable by others while it was written";
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SaveSafetyTest, AFileWithOtherNamesKeepsThem) {
    TempDir dir;
    const std::string file = dir / "a.pdf";
    test::write_file(file, "old content, longer than the new");
    ASSERT_EQ(::link(file.c_str(), (dir / "b.pdf").c_str()), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    EXPECT_EQ(save_to(file, "QUJD"), "json \"a.pdf\"");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(test::read_file(dir / "b.pdf"), "ABC");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"a.pdf", "b.pdf"}));
}

TEST_F(SaveSafetyTest, AWritableFileInAFolderThatTakesNoNewFileIsOverwritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the file to another user";
    TempDir dir;  // ours, 0755: the other user may not create files in it
    const std::string file = dir / "theirs.pdf";
    test::write_file(file, "old content");
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ::chmod(file.c_str(), 0640);
    const auto answer = test::run_unprivileged([&] { return save_to(file, "QUJD"); });
    if (!answer) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(*answer, "json \"theirs.pdf\"");
    EXPECT_EQ(test::read_file(file), "ABC");
    EXPECT_EQ(dir.entries(), std::set<std::string>{"theirs.pdf"});
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(SaveSafetyTest, AReplacedFileKeepsItsOwnerWhereTheSaverMayKeepIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a file for another user";
    TempDir dir;
    const std::string file = dir / "theirs.pdf";
    test::write_file(file, "old");
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    EXPECT_EQ(save_to(file, "QUJD"), "json \"theirs.pdf\"");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(test::read_file(file), "ABC");
}

}  // namespace
}  // namespace ovelo
