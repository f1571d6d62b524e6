// Follows the file a window's page shows: ReadDirectoryChangesW on the file's folder tells of each change to
// its name, and `settled` runs once the file has been quiet for the quiet period. Where the folder gives no
// notifications (a network share without them), the file's size and time are checked every 2 s while the
// window is the foreground window. The watching runs on a thread of its own; `settled` is called there.
// A file its owner renamed within the folder is followed under its new name.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/quiet_period.hpp"
#include "host/unique_handle_win.hpp"

namespace ovelo::win {

// One thing that happened to the followed file's name.
struct NameChange {
    FileEvent event;
    std::wstring renamed_to = {};  // where a Deleted file went when it was renamed within the folder, else empty
    bool operator==(const NameChange&) const = default;
};

// What the folder's change records (FILE_NOTIFY_INFORMATION, as ReadDirectoryChangesW fills them) say happened
// to the file called name, in their order; names compare as the file system does, without regard to case.
std::vector<NameChange> changes_to_name(const std::byte* records, std::size_t size, std::wstring_view name);

class FileFollower {
public:
    // Called on the follower's thread once the file has settled: with nothing after a change, with the file's
    // new path (UTF-8) after its owner renamed it within its folder; it is followed there from then on.
    using Settled = std::function<void(std::optional<std::string> renamed_to)>;

    // path: the file, as UTF-8; window: the window whose being in the foreground lets the checks run.
    FileFollower(const std::string& path, HWND window, Settled settled);
    ~FileFollower();  // stops the thread; `settled` is not called after it returns
    FileFollower(const FileFollower&) = delete;
    FileFollower& operator=(const FileFollower&) = delete;

private:
    void run();
    bool watch_folder();
    void poll();
    enum class Woken { Stopped, Signalled, TimedOut };
    // Waits for the stop event, another handle (when given) or the quiet period's deadline, whichever is first,
    // at most `longest` ms. A wait that fails counts as stopped, so the thread never spins.
    Woken wait(HANDLE other, DWORD longest);
    void tell_if_settled();

    std::wstring path_;
    std::wstring folder_;
    std::wstring name_;
    HWND window_;
    Settled settled_;
    QuietPeriod quiet_;
    UniqueHandle stop_;
    std::thread thread_;
};

}  // namespace ovelo::win
