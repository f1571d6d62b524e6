// The quiet-period rule of a followed file: how the steps writers take to replace a file become notices.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host/file_stamp.hpp"
#include "host/quiet_period.hpp"
#include "host_test_support.hpp"

namespace ovelo {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// An event at a time; renamed_to, when set, is a rename of the file to that path instead.
struct Step {
    // Counted from the start of the play. Steps must stand in ascending order, because notices_of
    // walks the list once and never goes back.
    Ms at;
    // Not used when renamed_to is set; rename_to below fills in Deleted only to give it a value.
    FileEvent event;
    const char* renamed_to = nullptr;
};

// A notice at a time; renamed_to, when set, is where the file went.
struct Notice {
    Ms at;
    std::optional<std::string> renamed_to = std::nullopt;
    bool operator==(const Notice&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Notice& notice) {
    return out << notice.at.count() << " ms" << (notice.renamed_to ? " renamed to " + *notice.renamed_to : "");
}

// Plays the events at their times, asking due() every 10 ms as a timer would, and answers with the notices.
std::vector<Notice> notices_of(const std::vector<Step>& steps, Ms until) {
    // No real time passes: the clock's epoch serves as zero and each call is told the time, so the
    // test need not wait or depend on the machine's speed.
    const FollowClock::time_point start{};
    QuietPeriod rule;
    std::vector<Notice> notices;
    auto next = steps.begin();
    for (Ms now{0}; now <= until; now += 10ms) {
        // Events due by now go in before due() is asked, with their own times and not the tick's,
        // so the wait counts from the event.
        for (; next != steps.end() && next->at <= now; ++next) {
            if (next->renamed_to)
                rule.renamed(next->renamed_to, start + next->at);
            else
                rule.observe(next->event, start + next->at);
        }
        // A notice must be given out once: if due() kept answering, every later tick would add
        // another. The time noted is the tick's, thus a multiple of 10 ms.
        if (auto settled = rule.due(start + now)) notices.push_back({now, settled->renamed_to});
    }
    return notices;
}

// The expected times are the last event plus 300 ms: events at 0, 100, 250 and 500 ms give one
// notice at 800. A deletion cancels the wait, so a change at 0 and a deletion at 100 give none,
// until a creation starts it anew. A file created at the old name also voids a pending rename:
// renamed at 0, created at 40 and written at 60 gives 360 without a path.
TEST(QuietPeriod, EachWriterGivesOneNoticeOnceTheFileIsQuiet) {
    using enum FileEvent;
    const auto rename_to = [](Ms at, const char* path) { return Step{at, Deleted, path}; };
    const struct {
        const char* writer;
        std::vector<Step> steps;
        std::vector<Notice> notices;
    } cases[] = {
        {"nothing happens", {}, {}},
        {"a rewrite in place", {{0ms, Changed}}, {{300ms}}},
        {"a long write in pieces", {{0ms, Changed}, {100ms, Changed}, {250ms, Changed}, {500ms, Changed}}, {{800ms}}},
        {"truncate, then write", {{0ms, Changed}, {20ms, Changed}, {40ms, Changed}}, {{340ms}}},
        {"a temporary renamed over it", {{0ms, Created}}, {{300ms}}},
        {"deleted, then created and written", {{0ms, Deleted}, {200ms, Created}, {210ms, Changed}}, {{510ms}}},
        {"deleted, created later than the quiet period", {{0ms, Deleted}, {900ms, Created}}, {{1200ms}}},
        {"deleted and never back", {{0ms, Changed}, {100ms, Deleted}}, {}},
        {"moved away, another moved in", {{0ms, Deleted}, {50ms, Created}}, {{350ms}}},
        {"two quick saves", {{0ms, Changed}, {150ms, Changed}, {160ms, Created}}, {{460ms}}},
        {"two saves a second apart", {{0ms, Changed}, {1000ms, Changed}}, {{300ms}, {1300ms}}},
        {"a two-step write with a pause inside the quiet period",
         {{0ms, Changed}, {280ms, Changed}, {290ms, Created}},
         {{590ms}}},
        {"renamed by its owner", {rename_to(0ms, "/d/final.pdf")}, {{300ms, "/d/final.pdf"}}},
        {"renamed twice", {rename_to(0ms, "/d/b.pdf"), rename_to(100ms, "/d/c.pdf")}, {{400ms, "/d/c.pdf"}}},
        {"kept as a backup while a new file takes the name",
         {rename_to(0ms, "/d/report.pdf~"), {40ms, Created}, {60ms, Changed}},
         {{360ms}}},
        {"renamed, then written at the old name much later",
         {rename_to(0ms, "/d/final.pdf"), {1000ms, Created}},
         {{300ms, "/d/final.pdf"}, {1300ms}}},
    };
    // The last expected notice is at 1300 ms; playing on to 3000 would show a repeated one.
    for (const auto& c : cases) EXPECT_EQ(notices_of(c.steps, 3000ms), c.notices) << c.writer;
}

TEST(QuietPeriod, TheDeadlineIsTheLastEventPlusTheQuietPeriod) {
    const FollowClock::time_point start{};
    QuietPeriod rule(100ms);
    EXPECT_EQ(rule.deadline(), std::nullopt);
    rule.observe(FileEvent::Changed, start + 5ms);
    rule.observe(FileEvent::Changed, start + 40ms);
    EXPECT_EQ(rule.deadline(), start + 140ms);
    EXPECT_FALSE(rule.due(start + 139ms));
    rule.observe(FileEvent::Deleted, start + 50ms);
    EXPECT_EQ(rule.deadline(), std::nullopt);  // nothing to read while it is gone
    rule.observe(FileEvent::Created, start + 60ms);
    // The wait ends at exactly 60 + 100 = 160 ms, and taking the notice clears the deadline, so
    // asking again at 500 gives nothing.
    EXPECT_TRUE(rule.due(start + 160ms));
    EXPECT_EQ(rule.deadline(), std::nullopt);
    EXPECT_FALSE(rule.due(start + 500ms));
}

// A folder without notifications is checked by the file's size and time; each check tells what changed.
TEST(FileStamp, ChecksTellWhatAWriterDid) {
    test::TempDir dir;
    const auto path = dir / "a.pdf";
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before its stamp is taken.
    const auto write = [&](const char* text) { std::ofstream(path, std::ios::binary | std::ios::trunc) << text; };
    const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    using enum FileEvent;
    // Each step acts on the file as the one before left it, so their order matters.
    const struct {
        const char* writer;
        std::function<void()> act;
        std::optional<FileEvent> seen;
    } steps[] = {
        {"created", [&] { write("%PDF-1"); }, Created},
        {"nothing", [] {}, std::nullopt},
        {"same size, another time", [&] { std::filesystem::last_write_time(path, old_time); }, Changed},
        {"longer",
         [&] {
             // Grows from 6 to 8 bytes with the time put back to old_time, so the size alone tells
             // the change.
             write("%PDF-1.7");
             std::filesystem::last_write_time(path, old_time);
         },
         Changed},
        {"deleted", [&] { std::filesystem::remove(path); }, Deleted},
        {"still gone", [] {}, std::nullopt},
    };
    FileStamp before = stamp_of(path);
    EXPECT_FALSE(before.exists);
    for (const auto& step : steps) {
        step.act();
        const FileStamp now = stamp_of(path);
        EXPECT_EQ(stamp_change(before, now), step.seen) << step.writer;
        before = now;
    }
}

}  // namespace
}  // namespace ovelo
