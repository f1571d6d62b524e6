// Follows the file a window's page shows: GIO's file monitor tells of each change to its name, and the page
// hears "file-changed" once the file has been quiet for the quiet period. Where the file's folder gives no
// notifications (a network file system), its size and time are checked every 2 s while the window is active.
// A file its owner renamed within its folder is followed under its new name, and the page told where it went.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "host/config.hpp"
#include "host/file_stamp.hpp"
#include "host/quiet_period.hpp"
#include "shell/gtk/glib_ptr.hpp"

namespace ovelo::gtk {

inline constexpr const char* k_file_changed_event = "file-changed";

class FileFollower {
public:
    // Main thread; window, view and config must outlive the follower.
    FileFollower(GtkWindow* window, WebKitWebView* view, const Config& config, std::string path);
    ~FileFollower();
    FileFollower(const FileFollower&) = delete;
    FileFollower& operator=(const FileFollower&) = delete;

private:
    static void on_changed(GFileMonitor* monitor, GFile* file, GFile* other, GFileMonitorEvent type, gpointer self);
    static gboolean on_quiet(gpointer self);
    static gboolean on_poll(gpointer self);

    void observe(FileEvent event);
    void schedule_quiet();
    void watch();
    void tell_page(const std::optional<std::string>& renamed_from);

    GtkWindow* window_;
    WebKitWebView* view_;
    const Config& config_;
    std::string path_;
    GObjectPtr<GFile> file_;
    GObjectPtr<GFileMonitor> monitor_;
    QuietPeriod quiet_;
    FileStamp stamp_;
    guint quiet_source_ = 0;
    guint poll_source_ = 0;
};

}  // namespace ovelo::gtk
