// When a followed file has settled after a change: writers replace a file in steps (truncate, write, rename
// a temporary over it, or delete it and create it anew), and the page must be told once, after the last step.
#pragma once

#include <chrono>
#include <optional>

namespace ovelo {

// What a watcher saw happen to the followed file's name.
enum class FileEvent {
    Changed,  // its content was written or truncated
    Created,  // a file took its name: created there, or renamed or moved over it
    Deleted,  // it is gone: deleted, or renamed or moved away
};

using FollowClock = std::chrono::steady_clock;

// The quiet-period rule: a notice is due once no event has come for `quiet`, unless the last thing that
// happened was the file going away (a writer that deletes and creates has not finished; one that only
// deletes leaves nothing to show). Events keep coming after a notice; each settled run of them gives one.
class QuietPeriod {
public:
    static constexpr std::chrono::milliseconds default_quiet{300};

    explicit QuietPeriod(std::chrono::milliseconds quiet = default_quiet) : quiet_(quiet) {}

    void observe(FileEvent event, FollowClock::time_point now);

    // When due() should next be asked, or nothing while no notice is pending.
    std::optional<FollowClock::time_point> deadline() const;

    // True once for each settled run of events: the page should read the file again now.
    bool due(FollowClock::time_point now);

private:
    std::chrono::milliseconds quiet_;
    std::optional<FollowClock::time_point> last_event_;
    bool present_ = true;
};

}  // namespace ovelo
