// Following a file on Windows: the folder's change records read for the file's name, and the follower on a
// real folder, which tells once of each way a writer replaces the file.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host_test_support.hpp"
#include "shell/win/file_follow_win.hpp"

namespace ovelo {
namespace {

using namespace std::chrono_literals;
using win::changes_to_name;
using win::NameChange;

struct Record {
    DWORD action;
    std::wstring name;
};

// The records as ReadDirectoryChangesW lays them out: each DWORD-aligned, linked by its offset to the next.
std::vector<std::byte> records_of(const std::vector<Record>& records) {
    std::vector<std::byte> out;
    constexpr std::size_t header = offsetof(FILE_NOTIFY_INFORMATION, FileName);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::size_t start = out.size();
        const std::size_t name_bytes = records[i].name.size() * sizeof(wchar_t);
        const std::size_t length = (header + name_bytes + 3) & ~std::size_t(3);
        out.resize(start + length);
        FILE_NOTIFY_INFORMATION info{};
        info.NextEntryOffset = i + 1 < records.size() ? DWORD(length) : 0;
        info.Action = records[i].action;
        info.FileNameLength = DWORD(name_bytes);
        std::memcpy(out.data() + start, &info, header);
        std::memcpy(out.data() + start + header, records[i].name.data(), name_bytes);
    }
    return out;
}

TEST(FileFollowWin, ChangeRecordsAreReadForTheFilesNameAlone) {
    using enum FileEvent;
    const struct {
        const char* what;
        std::vector<Record> records;
        std::vector<NameChange> changes;
    } cases[] = {
        {"a write", {{FILE_ACTION_MODIFIED, L"report.pdf"}}, {{Changed}}},
        {"another file", {{FILE_ACTION_MODIFIED, L"report.pdf.part"}, {FILE_ACTION_ADDED, L"notes.pdf"}}, {}},
        {"a temporary renamed over it",
         {{FILE_ACTION_ADDED, L"report.tmp"},
          {FILE_ACTION_MODIFIED, L"report.tmp"},
          {FILE_ACTION_REMOVED, L"report.pdf"},
          {FILE_ACTION_RENAMED_OLD_NAME, L"report.tmp"},
          {FILE_ACTION_RENAMED_NEW_NAME, L"report.pdf"}},
         {{Deleted}, {Created}}},
        {"renamed away",
         {{FILE_ACTION_RENAMED_OLD_NAME, L"report.pdf"}, {FILE_ACTION_RENAMED_NEW_NAME, L"final.pdf"}},
         {{Deleted, L"final.pdf"}}},
        {"renamed away, its new name not in the list", {{FILE_ACTION_RENAMED_OLD_NAME, L"report.pdf"}}, {{Deleted}}},
        {"renamed away, then another name renamed",
         {{FILE_ACTION_RENAMED_OLD_NAME, L"report.pdf"},
          {FILE_ACTION_MODIFIED, L"notes.pdf"},
          {FILE_ACTION_RENAMED_NEW_NAME, L"final.pdf"}},
         {{Deleted}}},
        {"deleted and created",
         {{FILE_ACTION_REMOVED, L"report.pdf"}, {FILE_ACTION_ADDED, L"report.pdf"}},
         {{Deleted}, {Created}}},
        {"names compare without case", {{FILE_ACTION_MODIFIED, L"REPORT.PDF"}}, {{Changed}}},
        {"an action of no meaning here", {{0x99, L"report.pdf"}}, {}},
    };
    for (const auto& c : cases) {
        const auto bytes = records_of(c.records);
        EXPECT_EQ(changes_to_name(bytes.data(), bytes.size(), L"report.pdf"), c.changes) << c.what;
    }
    // A list cut short ends with its last whole record.
    auto bytes = records_of({{FILE_ACTION_MODIFIED, L"report.pdf"}, {FILE_ACTION_REMOVED, L"report.pdf"}});
    bytes.resize(bytes.size() - 4);
    EXPECT_EQ(changes_to_name(bytes.data(), bytes.size(), L"report.pdf"), std::vector<NameChange>{{Changed}});
}

// Keeps the follower's notices: "" for a change, the new path after a rename.
class Notices {
public:
    win::FileFollower::Settled callback() {
        return [this](std::optional<std::string> renamed_to) {
            std::lock_guard lock(mutex_);
            seen_.push_back(renamed_to.value_or(""));
            changed_.notify_all();
        };
    }
    // The notices once there are at least `want`, or those there are after `longest`.
    std::vector<std::string> wait_for(std::size_t want, std::chrono::milliseconds longest) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, longest, [&] { return seen_.size() >= want; });
        return seen_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> seen_;
};

TEST(FileFollowWin, EachWriterGivesOneNotice) {
    test::TempDir dir;
    const std::string path = dir / "report.pdf";
    const auto write = [](const std::string& to, const char* text) { std::ofstream(to, std::ios::binary) << text; };
    write(path, "%PDF-1 first");
    const struct {
        const char* writer;
        std::function<void()> act;
    } writers[] = {
        {"rewrite", [&] { write(path, "%PDF-1 second"); }},
        {"rename over",
         [&] {
             write(dir / "report.tmp", "%PDF-1 third");
             MoveFileExW(std::filesystem::path(dir / "report.tmp").c_str(), std::filesystem::path(path).c_str(),
                         MOVEFILE_REPLACE_EXISTING);
         }},
        {"delete, then create",
         [&] {
             std::filesystem::remove(path);
             std::this_thread::sleep_for(50ms);
             write(path, "%PDF-1 fourth");
         }},
        {"another file in the folder", [&] { write(dir / "notes.pdf", "%PDF-1"); }},
    };
    Notices notices;
    win::FileFollower follower(path, nullptr, notices.callback());
    std::this_thread::sleep_for(200ms);  // the thread has asked for the folder's changes
    std::vector<std::string> expected;
    for (const auto& w : writers) {
        w.act();
        if (std::string(w.writer) != "another file in the folder") expected.push_back("");
        EXPECT_EQ(notices.wait_for(expected.size(), 5s), expected) << w.writer;
        // A second notice of the same write would come within the quiet period.
        std::this_thread::sleep_for(600ms);
        EXPECT_EQ(notices.wait_for(expected.size() + 1, 0ms), expected) << w.writer;
    }
    // Renamed by its owner: followed under the new name, whose writes count from then on.
    const std::string renamed = dir / "final.pdf";
    MoveFileExW(std::filesystem::path(path).c_str(), std::filesystem::path(renamed).c_str(), 0);
    expected.push_back(renamed);
    EXPECT_EQ(notices.wait_for(expected.size(), 5s), expected);
    write(renamed, "%PDF-1 fifth");
    expected.push_back("");
    EXPECT_EQ(notices.wait_for(expected.size(), 5s), expected);
}

// A folder that cannot be watched (here: one not there yet) has the file checked every 2 s while the window is
// in front (here: whatever window is in front now).
TEST(FileFollowWin, AFolderThatCannotBeWatchedIsChecked) {
    test::TempDir dir;
    const std::string folder = dir / "later";
    const std::string path = folder + "/report.pdf";
    Notices notices;
    win::FileFollower follower(path, GetForegroundWindow(), notices.callback());
    std::this_thread::sleep_for(200ms);  // the thread has found the folder missing
    std::filesystem::create_directory(folder);
    std::ofstream(path, std::ios::binary) << "%PDF-1 first";
    EXPECT_EQ(notices.wait_for(1, 6s), std::vector<std::string>{""});
    std::ofstream(path, std::ios::binary | std::ios::app) << " and more";
    EXPECT_EQ(notices.wait_for(2, 6s), (std::vector<std::string>{"", ""}));
}

}  // namespace
}  // namespace ovelo
