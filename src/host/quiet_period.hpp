// When a followed file has settled after a change: writers replace a file in steps (truncate, write, rename
// a temporary over it, or delete it and create it anew), and the page must be told once, after the last step.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace ovelo {

// What a watcher saw happen to the followed file's name.
enum class FileEvent {
    Changed,  // its content was written or truncated
    Created,  // a file took its name: created there, or renamed or moved over it
    Deleted,  // it is gone: deleted, or moved away to where it is not seen
};

using FollowClock = std::chrono::steady_clock;

// What a settled run of events comes to.
struct Settled {
    // The file was renamed within its folder and nothing took its old name: the document now lives here.
    std::optional<std::string> renamed_to;
};

// The quiet-period rule: a notice is due once no event has come for `quiet`, unless the last thing that
// happened was the file going away (a writer that deletes and creates has not finished; one that only
// deletes leaves nothing to show). A file renamed away that nothing replaced at its old name has been renamed
// by its owner: that notice names where it went. Events keep coming after a notice; each settled run of them
// gives one.
class QuietPeriod {
public:
    static constexpr std::chrono::milliseconds default_quiet{300};

    explicit QuietPeriod(std::chrono::milliseconds quiet = default_quiet) : quiet_(quiet) {}

    void observe(FileEvent event, FollowClock::time_point now);
    // The file was renamed to new_path (a name the watcher sees, in the same folder).
    void renamed(std::string new_path, FollowClock::time_point now);

    // When due() should next be asked, or nothing while no notice is pending.
    std::optional<FollowClock::time_point> deadline() const;

    // Once for each settled run of events: the page should read the file again now, or follow its new name.
    std::optional<Settled> due(FollowClock::time_point now);

private:
    std::chrono::milliseconds quiet_;
    std::optional<FollowClock::time_point> last_event_;
    bool present_ = true;
    std::optional<std::string> renamed_to_;
};

}  // namespace ovelo
