// The quiet-period rule of a followed file: how the steps writers take to replace a file become notices.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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

struct Step {
    Ms at;
    FileEvent event;
};

// Plays the events at their times, asking due() every 10 ms as a timer would, and answers when notices came.
std::vector<Ms> notices_of(const std::vector<Step>& steps, Ms until) {
    const FollowClock::time_point start{};
    QuietPeriod rule;
    std::vector<Ms> notices;
    auto next = steps.begin();
    for (Ms now{0}; now <= until; now += 10ms) {
        for (; next != steps.end() && next->at <= now; ++next) rule.observe(next->event, start + next->at);
        if (rule.due(start + now)) notices.push_back(now);
    }
    return notices;
}

TEST(QuietPeriod, EachWriterGivesOneNoticeOnceTheFileIsQuiet) {
    using enum FileEvent;
    const struct {
        const char* writer;
        std::vector<Step> steps;
        std::vector<Ms> notices;
    } cases[] = {
        {"nothing happens", {}, {}},
        {"a rewrite in place", {{0ms, Changed}}, {300ms}},
        {"a long write in pieces", {{0ms, Changed}, {100ms, Changed}, {250ms, Changed}, {500ms, Changed}}, {800ms}},
        {"truncate, then write", {{0ms, Changed}, {20ms, Changed}, {40ms, Changed}}, {340ms}},
        {"a temporary renamed over it", {{0ms, Created}}, {300ms}},
        {"deleted, then created and written", {{0ms, Deleted}, {200ms, Created}, {210ms, Changed}}, {510ms}},
        {"deleted, created later than the quiet period", {{0ms, Deleted}, {900ms, Created}}, {1200ms}},
        {"deleted and never back", {{0ms, Changed}, {100ms, Deleted}}, {}},
        {"renamed away, another renamed in", {{0ms, Deleted}, {50ms, Created}}, {350ms}},
        {"two quick saves", {{0ms, Changed}, {150ms, Changed}, {160ms, Created}}, {460ms}},
        {"two saves a second apart", {{0ms, Changed}, {1000ms, Changed}}, {300ms, 1300ms}},
        {"a two-step write with a pause inside the quiet period",
         {{0ms, Changed}, {280ms, Changed}, {290ms, Created}},
         {590ms}},
    };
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
    EXPECT_TRUE(rule.due(start + 160ms));
    EXPECT_EQ(rule.deadline(), std::nullopt);
    EXPECT_FALSE(rule.due(start + 500ms));
}

// A folder without notifications is checked by the file's size and time; each check tells what changed.
TEST(FileStamp, ChecksTellWhatAWriterDid) {
    test::TempDir dir;
    const auto path = dir / "a.pdf";
    const auto write = [&](const char* text) { std::ofstream(path, std::ios::binary | std::ios::trunc) << text; };
    const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    using enum FileEvent;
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
