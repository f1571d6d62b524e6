// save_pdf never loses data: a disk that fills up part-way, or a destination folder that goes away while
// the dialog is open, leaves any existing file as it was and no temporary file behind, and a save killed
// part-way leaves nothing that outlives the next save. A replaced file keeps what it had: its privacy while it
// is written, its owner, its ACL and attributes, its other names, and a save that the folder alone would
// refuse. Only regular files are written, and never through a link another user planted in a shared folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <seccomp.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <acl/libacl.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <string>

#include "child_process_posix.hpp"
#include "host/commands.hpp"
#include "host/file_write.hpp"
#include "host/unique_fd_posix.hpp"
#include "host_test_support.hpp"
#include "param_names.hpp"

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

// Makes this process's file systems look as if they had no unnamed files (O_TMPFILE), as some network and FUSE
// ones do, so a save takes its named temporary file. glibc opens every file through openat.
bool hide_unnamed_files() {
    const scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
    if (!filter) return false;
    const auto unnamed = static_cast<scmp_datum_t>(O_TMPFILE & ~O_DIRECTORY);
    const bool hidden = ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(EOPNOTSUPP), SCMP_SYS(openat), 1,
                                           SCMP_A2(SCMP_CMP_MASKED_EQ, unnamed, unnamed)) == 0 &&
                        ::seccomp_load(filter) == 0;
    ::seccomp_release(filter);
    return hidden;
}

// The bytes base64_of_abc(groups) stands for.
std::string abc_text(std::size_t groups) {
    std::string text;
    for (std::size_t i = 0; i < groups; ++i) text += "ABC";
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
    if (test::run_in_child([] { return std::string(hide_unnamed_files() ? "hidden" : ""); }, false) != "hidden")
        GTEST_SKIP() << "cannot filter system calls here";
    const mode_t old_umask = ::umask(022);
    // A write that ends before its file could be looked at says nothing; the next one is watched again.
    mode_t seen = 07777;
    for (int attempt = 0; attempt < 10 && seen == 07777; ++attempt) {
        auto mode = first_temporary_mode(dir.path());
        // An unnamed file cannot be looked at by anyone, so the save runs where only a named one can be made.
        const auto answer = test::run_in_child(
            [&] { return hide_unnamed_files() ? save_to(file, base64_of_abc(4u << 20)) : "no filter"; },  // 12 MB
            false);
        EXPECT_EQ(answer, "json \"private.pdf\"");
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

// What a target kind's row sets up and keeps until its checks are done.
struct Scene {
    TempDir dir;
    std::string mounted;         // a file system mounted for the row, unmounted first
    std::vector<UniqueFd> held;  // descriptors the row keeps open
    ~Scene() {
        if (!mounted.empty()) ::umount2(mounted.c_str(), MNT_DETACH);
    }
};

// A user who is neither this process's nor run_unprivileged's (65534).
constexpr uid_t other_uid = 65533;

struct stat status_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path << ": " << std::strerror(errno);
    return st;
}

std::string access_acl_text(const std::string& path) {
    const acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (!acl) return std::string("no ACL: ") + std::strerror(errno);
    char* text = ::acl_to_any_text(acl, nullptr, ',', TEXT_NUMERIC_IDS);
    std::string result = text ? text : "";
    ::acl_free(text);
    ::acl_free(acl);
    return result;
}

std::string attribute(const std::string& path, const char* name) {
    char value[64];
    const ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("none: ") + std::strerror(errno) : std::string(value, static_cast<std::size_t>(n));
}

// One kind of thing at the chosen path. set_up makes it in the scene and answers why the row cannot run here
// (empty when it can); the save writes "ABC", groups times, to scene.dir / chosen; check looks at the file
// system afterwards.
struct TargetKind {
    const char* name;
    bool needs_root;
    bool unprivileged;  // the save runs as run_unprivileged's user
    std::function<std::string(Scene&)> set_up;
    const char* chosen;
    const char* answer;
    std::function<void(Scene&)> check;
    std::size_t groups = 1;
};

// In a sticky, world-writable folder, another user's link named link to target, which leads to that user's
// home/thesis.pdf in a folder the saver could write.
std::string plant_link(Scene& s, const char* target, const char* link) {
    ::chmod(s.dir.path().c_str(), 01777);
    ::mkdir((s.dir / "home").c_str(), 0777);
    ::chmod((s.dir / "home").c_str(), 0777);
    test::write_file(s.dir / "home/thesis.pdf", "thesis");
    ::chmod((s.dir / "home/thesis.pdf").c_str(), 0666);
    ::chown((s.dir / "home/thesis.pdf").c_str(), other_uid, other_uid);
    if (::symlink(target, (s.dir / link).c_str()) != 0) return std::string("no symbolic links here");
    ::lchown((s.dir / link).c_str(), other_uid, other_uid);
    return std::string();
}

// Another user's file name with mode in the scene's folder, which gets folder_mode.
std::string place_others_file(Scene& s, mode_t folder_mode, const char* name, mode_t mode) {
    ::chmod(s.dir.path().c_str(), folder_mode);
    test::write_file(s.dir / name, "old content");
    ::chmod((s.dir / name).c_str(), mode);
    ::chown((s.dir / name).c_str(), other_uid, other_uid);
    return std::string();
}

void expect_untouched_through(Scene& s, const char* link) {
    EXPECT_EQ(test::read_file(s.dir / "home/thesis.pdf"), "thesis");
    EXPECT_TRUE(S_ISLNK(status_of(s.dir / link).st_mode));
    EXPECT_EQ(s.dir.entries(), (std::set<std::string>{"home", link}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.dir / "home"), std::filesystem::directory_iterator()),
              1);
}

// The owning group may read nothing, a named user may read: the mask (the group bits) lets that user read.
const char* const shared_acl = "user::rw-,user:65534:r--,group::---,mask::r--,other::---";

const TargetKind target_kinds[] = {
    {"a link another user planted in a sticky folder", true, true,
     [](Scene& s) { return plant_link(s, "home/thesis.pdf", "report.pdf"); }, "report.pdf",
     "error Permission denied (os error 13)", [](Scene& s) { expect_untouched_through(s, "report.pdf"); }},
    {"a folder link another user planted in a sticky folder", true, true,
     [](Scene& s) { return plant_link(s, "home", "drop"); }, "drop/thesis.pdf", "error Permission denied (os error 13)",
     [](Scene& s) { expect_untouched_through(s, "drop"); }},
    {"a FIFO with two names", false, false,
     [](Scene& s) {
         ::mkfifo((s.dir / "a.pdf").c_str(), 0666);
         ::link((s.dir / "a.pdf").c_str(), (s.dir / "b.pdf").c_str());
         // A reader, so that a save that writes to the pipe after all shows it instead of waiting forever.
         s.held.emplace_back(::open((s.dir / "a.pdf").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
         return std::string(s.held.back() ? "" : "no FIFO");
     },
     "a.pdf", "error not a regular file",
     [](Scene& s) {
         EXPECT_TRUE(S_ISFIFO(status_of(s.dir / "a.pdf").st_mode));
         EXPECT_EQ(status_of(s.dir / "b.pdf").st_nlink, 2u);
         char byte;
         EXPECT_LE(::read(s.held.back().get(), &byte, 1), 0) << "bytes reached the pipe";
         EXPECT_EQ(s.dir.entries(), (std::set<std::string>{"a.pdf", "b.pdf"}));
     }},
    {"a character device", true, false,
     [](Scene& s) {
         const bool made = ::mknod((s.dir / "null.pdf").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
         return made ? std::string() : std::string("cannot make a device node here: ") + std::strerror(errno);
     },
     "null.pdf", "error not a regular file",
     [](Scene& s) {
         const auto st = status_of(s.dir / "null.pdf");
         EXPECT_TRUE(S_ISCHR(st.st_mode));
         EXPECT_EQ(st.st_rdev, ::makedev(1, 3));
         EXPECT_EQ(s.dir.entries(), std::set<std::string>{"null.pdf"});
     }},
    {"a file shared by an ACL", false, false,
     [](Scene& s) {
         const std::string file = s.dir / "shared.pdf";
         test::write_file(file, "old");
         const acl_t acl = ::acl_from_text(shared_acl);
         const bool set = acl && ::acl_set_file(file.c_str(), ACL_TYPE_ACCESS, acl) == 0;
         const int error = errno;
         if (acl) ::acl_free(acl);
         if (!set) return std::string("no ACLs here: ") + std::strerror(error);
         if (::lsetxattr(file.c_str(), "user.origin", "scanner", 7, 0) != 0)
             return std::string("no extended attributes here: ") + std::strerror(errno);
         return std::string();
     },
     "shared.pdf", "json \"shared.pdf\"",
     [](Scene& s) {
         const std::string file = s.dir / "shared.pdf";
         EXPECT_EQ(test::read_file(file), "ABC");
         EXPECT_EQ(access_acl_text(file), shared_acl);
         EXPECT_EQ(status_of(file).st_mode & 0777, 0640u);  // the mask as group bits, as before
         EXPECT_EQ(attribute(file, "user.origin"), "scanner");
         EXPECT_EQ(s.dir.entries(), std::set<std::string>{"shared.pdf"});
     }},
    {"another user's writable file in a sticky folder", true, true,
     [](Scene& s) { return place_others_file(s, 01777, "shared.pdf", 0666); }, "shared.pdf", "json \"shared.pdf\"",
     [](Scene& s) {
         EXPECT_EQ(test::read_file(s.dir / "shared.pdf"), "ABC");
         EXPECT_EQ(status_of(s.dir / "shared.pdf").st_uid, other_uid);
         EXPECT_EQ(s.dir.entries(), std::set<std::string>{"shared.pdf"});
     }},
    {"another user's file in a folder anyone may write", true, true,
     // The saver may write it (through the others' bits) and replace it, but cannot give it its group.
     [](Scene& s) { return place_others_file(s, 0777, "theirs.pdf", 0646); }, "theirs.pdf", "json \"theirs.pdf\"",
     [](Scene& s) {
         const auto st = status_of(s.dir / "theirs.pdf");
         EXPECT_EQ(test::read_file(s.dir / "theirs.pdf"), "ABC");
         EXPECT_NE(st.st_gid, other_uid);
         EXPECT_EQ(st.st_mode & 0777, 0606u) << "the saver's group was given the old group's rights";
     }},
    {"a hard link on ext2, which has no fallocate", true, false,
     [](Scene& s) {
         const std::string image = s.dir / "disk.img", folder = s.dir / "disk";
         ::mkdir(folder.c_str(), 0755);
         if (std::system(("truncate -s 4M " + image + " && mkfs.ext2 -q -F " + image + " >/dev/null 2>&1").c_str()))
             return std::string("mkfs.ext2 failed");
         if (std::system(("mount -o loop " + image + " " + folder + " >/dev/null 2>&1").c_str()))
             return std::string("cannot mount a loop device here");
         s.mounted = folder;
         // More than a block, and less than the new content: the old bytes are read back by glibc's stand-in for
         // fallocate, and the file grows.
         test::write_file(folder + "/a.pdf", std::string(5'000, 'o'));
         ::link((folder + "/a.pdf").c_str(), (folder + "/b.pdf").c_str());
         return std::string();
     },
     "disk/a.pdf", "json \"a.pdf\"",
     [](Scene& s) {
         EXPECT_EQ(test::read_file(s.dir / "disk/b.pdf"), abc_text(3'000));
         EXPECT_EQ(status_of(s.dir / "disk/a.pdf").st_nlink, 2u);
     },
     3'000},
};

void PrintTo(const TargetKind& kind, std::ostream* out) { *out << kind.name; }

class SaveTargetKindTest : public SaveSafetyTest, public testing::WithParamInterface<TargetKind> {};

TEST_P(SaveTargetKindTest, OnlyWhatMayBeWrittenIsWritten) {
    const TargetKind& kind = GetParam();
    if (kind.needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs root";
    Scene scene;
    if (const std::string why = kind.set_up(scene); !why.empty()) GTEST_SKIP() << why;
    const std::string chosen = scene.dir / kind.chosen;
    std::optional<std::string> answer;
    if (kind.unprivileged)
        answer = test::run_unprivileged([&] { return save_to(chosen, base64_of_abc(kind.groups)); });
    else
        answer = save_to(chosen, base64_of_abc(kind.groups));
    ASSERT_TRUE(answer) << "cannot run as an unprivileged user here";
    EXPECT_EQ(*answer, kind.answer);
    kind.check(scene);
}

INSTANTIATE_TEST_SUITE_P(Targets, SaveTargetKindTest, testing::ValuesIn(target_kinds),
                         [](const auto& info) { return test::case_name(info.index, info.param.name); });

// Runs body in a child process and answers how the child ended (waitpid's status).
int end_of_child(const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return status;
}

TEST_F(SaveSafetyTest, ASaveKilledPartWayLeavesNoFileBehind) {
    // The kill lands when the new content reaches half its size: the file size limit makes the kernel signal
    // the write that goes past it, and the signal's handler kills the process.
    constexpr std::size_t size = 16u << 20, limit = size / 2;
    struct Case {
        const char* name;
        bool unnamed_files;
        std::size_t left_behind;  // temporary files the kill leaves, all removed by the next save there
    };
    const Case cases[] = {{"with unnamed files", true, 0}, {"without unnamed files", false, 1}};
    for (const auto& c : cases) {
        TempDir dir;
        test::write_file(dir / "old.pdf", "old");
        const int status = end_of_child([&] {
            if (!c.unnamed_files && !hide_unnamed_files()) ::_exit(3);
            const rlimit file_size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &file_size);
            std::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
            ByteBuffer bytes{std::make_unique<std::uint8_t[]>(size), size};
            replace_file(dir / "old.pdf", bytes);
        });
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot filter system calls here";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.name << ": status " << status;
        EXPECT_EQ(test::read_file(dir / "old.pdf"), "old") << c.name;
        std::size_t temporaries = 0;
        for (const auto& name : dir.entries()) {
            if (name == "old.pdf") continue;
            ++temporaries;
            EXPECT_EQ(std::filesystem::file_size(dir / name), limit) << c.name << ": " << name;
        }
        EXPECT_EQ(temporaries, c.left_behind) << c.name;

        EXPECT_EQ(save_to(dir / "new.pdf", "QUJD"), "json \"new.pdf\"") << c.name;
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"new.pdf", "old.pdf"})) << c.name;
    }
}

TEST_F(SaveSafetyTest, ASaveRemovesOnlyTheTemporaryFilesOfSavesThatNeverFinished) {
    TempDir dir;
    const auto an_hour = std::chrono::hours(1);
    struct Case {
        const char* name;
        std::chrono::seconds age;  // how long before the save it was last written
        bool held;                 // open and locked, as a save still running holds its file
        bool others;               // another user's
        bool removed;
    };
    const Case cases[] = {
        {".ovelo-save-stale00000", an_hour, false, false, true},
        {".ovelo-save-running000", an_hour, true, false, false},
        {".ovelo-save-younger000", -an_hour, false, false, false},
        {".ovelo-save-theirs0000", an_hour, false, true, false},
        {".ovelo-save-x", an_hour, false, false, false},  // not a name a save makes
        {"notes.pdf", an_hour, false, false, false},
    };
    std::vector<UniqueFd> held;
    std::set<std::string> kept{"doc.pdf"};
    for (const auto& c : cases) {
        if (c.others && ::geteuid() != 0) continue;
        const std::string file = dir / c.name;
        test::write_file(file, "part");
        if (c.others) {
            ASSERT_EQ(::chown(file.c_str(), other_uid, other_uid), 0);
        }
        const auto written = std::chrono::system_clock::now() - c.age;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(written.time_since_epoch()).count();
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        if (c.held) {
            held.emplace_back(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(held.back().get(), LOCK_EX | LOCK_NB), 0);
        }
        if (!c.removed) kept.insert(c.name);
    }
    EXPECT_EQ(save_to(dir / "doc.pdf", "QUJD"), "json \"doc.pdf\"");
    EXPECT_EQ(dir.entries(), kept);
}
}  // namespace
}  // namespace ovelo
