#include "shell/gtk/file_follow.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "shell/gtk/host_event.hpp"
#include "shell/gtk/main_thread.hpp"

namespace ovelo::gtk {
namespace {

constexpr guint k_poll_interval_ms = 2000;
// GIO reports a stream of writes at most once per rate limit (800 ms unless told): well under the quiet period,
// so the quiet period counts from the last write and not from one reported up to 800 ms before it.
constexpr gint k_rate_limit_ms = 50;

// Whether the folder holding file lies on a file system that sends no change notifications.
bool on_remote_file_system(GFile* file) {
    GObjectPtr<GFile> folder(g_file_get_parent(file));
    if (!folder) return false;
    GObjectPtr<GFileInfo> info(
        g_file_query_filesystem_info(folder.get(), G_FILE_ATTRIBUTE_FILESYSTEM_REMOTE, nullptr, nullptr));
    return info && g_file_info_get_attribute_boolean(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_REMOTE);
}

}  // namespace

FileFollower::FileFollower(GtkWindow* window, WebKitWebView* view, const Config& config, std::string path)
    : window_(window), view_(view), config_(config), path_(std::move(path)) {
    OVELO_ASSERT_MAIN_THREAD();
    watch();
}

// Watches path_, in place of whatever was watched before.
void FileFollower::watch() {
    if (monitor_) {
        g_signal_handlers_disconnect_by_data(monitor_.get(), this);
        g_file_monitor_cancel(monitor_.get());
        monitor_.reset();
    }
    file_.reset(g_file_new_for_path(path_.c_str()));
    if (!on_remote_file_system(file_.get())) {
        GError* raw_error = nullptr;
        monitor_.reset(g_file_monitor_file(file_.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, &raw_error));
        GErrorPtr error(raw_error);
        if (error) g_message("checking %s on a timer: %s", path_.c_str(), error->message);
    }
    if (monitor_) {
        if (poll_source_) g_source_remove(poll_source_);
        poll_source_ = 0;
        g_file_monitor_set_rate_limit(monitor_.get(), k_rate_limit_ms);
        g_signal_connect(monitor_.get(), "changed", G_CALLBACK(on_changed), this);
        return;
    }
    stamp_ = stamp_of(path_);
    if (!poll_source_) poll_source_ = g_timeout_add(k_poll_interval_ms, on_poll, this);
}

FileFollower::~FileFollower() {
    if (quiet_source_) g_source_remove(quiet_source_);
    if (poll_source_) g_source_remove(poll_source_);
    if (monitor_) {
        g_signal_handlers_disconnect_by_data(monitor_.get(), this);
        g_file_monitor_cancel(monitor_.get());
    }
}

void FileFollower::on_changed(GFileMonitor* /*monitor*/, GFile* file, GFile* other, GFileMonitorEvent type,
                              gpointer self) {
    auto* follower = static_cast<FileFollower*>(self);
    const bool other_is_ours = other && g_file_equal(other, follower->file_.get());
    switch (type) {
        case G_FILE_MONITOR_EVENT_CHANGED:
            follower->observe(FileEvent::Changed);
            break;
        case G_FILE_MONITOR_EVENT_CREATED:
        case G_FILE_MONITOR_EVENT_MOVED_IN:
            follower->observe(FileEvent::Created);
            break;
        case G_FILE_MONITOR_EVENT_DELETED:
        case G_FILE_MONITOR_EVENT_MOVED_OUT:
            follower->observe(FileEvent::Deleted);
            break;
        case G_FILE_MONITOR_EVENT_RENAMED:
            // Another name renamed over ours (a temporary written beside it), or ours renamed to another name.
            if (other_is_ours) {
                follower->observe(FileEvent::Created);
            } else if (other && g_file_equal(file, follower->file_.get())) {
                GCharPtr new_path(g_file_get_path(other));
                if (new_path) {
                    follower->quiet_.renamed(new_path.get(), FollowClock::now());
                    follower->schedule_quiet();
                } else {
                    follower->observe(FileEvent::Deleted);
                }
            }
            break;
        default:  // attributes, the end of a write (the quiet period sees it), unmounts
            break;
    }
}

void FileFollower::observe(FileEvent event) {
    quiet_.observe(event, FollowClock::now());
    schedule_quiet();
}

void FileFollower::schedule_quiet() {
    if (quiet_source_) g_source_remove(quiet_source_);
    quiet_source_ = 0;
    const auto deadline = quiet_.deadline();
    if (!deadline) return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - FollowClock::now());
    quiet_source_ = g_timeout_add(guint(std::max<std::chrono::milliseconds::rep>(0, wait.count())), on_quiet, this);
}

gboolean FileFollower::on_quiet(gpointer self) {
    auto* follower = static_cast<FileFollower*>(self);
    follower->quiet_source_ = 0;
    try {
        auto settled = follower->quiet_.due(FollowClock::now());
        if (!settled) {
            follower->schedule_quiet();
        } else if (settled->renamed_to) {
            std::string from = std::exchange(follower->path_, std::move(*settled->renamed_to));
            follower->watch();
            follower->tell_page(from);
        } else {
            follower->tell_page(std::nullopt);
        }
    } catch (const std::exception& e) {
        g_critical("cannot tell the page its file changed: %s", e.what());
    }
    return G_SOURCE_REMOVE;
}

gboolean FileFollower::on_poll(gpointer self) {
    auto* follower = static_cast<FileFollower*>(self);
    if (!gtk_window_is_active(follower->window_)) return G_SOURCE_CONTINUE;
    const FileStamp now = stamp_of(follower->path_);
    const auto change = stamp_change(follower->stamp_, now);
    follower->stamp_ = now;
    if (change) follower->observe(*change);
    return G_SOURCE_CONTINUE;
}

// {"path": the file} after a change; {"path": its new name, "from": its old one} after a rename.
void FileFollower::tell_page(const std::optional<std::string>& renamed_from) {
    nlohmann::json payload{{"path", path_}};
    if (renamed_from) payload["from"] = *renamed_from;
    send_host_event(view_, config_, k_file_changed_event, payload.dump());
}

}  // namespace ovelo::gtk
