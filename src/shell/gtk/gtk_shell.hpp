// The GTK/WebKitGTK implementation of the seam: the task pool, the native dialogs, printing and following files.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "host/config.hpp"
#include "host/shell.hpp"
#include "host/user_waits.hpp"
#include "shell/gtk/file_follow.hpp"

namespace ovelo::gtk {

struct WindowEntry {
    std::string label;
    GtkWindow* window = nullptr;    // borrowed: lives until its "destroy"
    WebKitWebView* view = nullptr;  // borrowed: a child of window
};

class GtkShell final : public Shell {
public:
    // config must outlive the shell.
    explicit GtkShell(const Config& config);
    ~GtkShell() override;
    GtkShell(const GtkShell&) = delete;
    GtkShell& operator=(const GtkShell&) = delete;

    void spawn(std::function<void()> task) override;
    DialogChoice save_dialog(const std::string& suggested_name, const std::vector<FileFilter>& filters) override;
    bool confirm_replace(const std::string& path) override;
    void print(std::uintptr_t window, PrintDone done) override;
    void follow_file(std::uintptr_t window, std::optional<std::string> path) override;

    // The last window closed: open dialogs are answered as cancelled and no new one is shown, so no pool
    // task waits for a user who is gone.
    void close();

    // The open windows, main thread only. A handle is what Call::window carries.
    std::uintptr_t add_window(WindowEntry entry);
    void remove_window(std::uintptr_t handle);
    const WindowEntry* find_window(std::uintptr_t handle) const;
    // The handle of the window holding view, or 0 when the view is not one of ours.
    std::uintptr_t window_of(const WebKitWebView* view) const;

private:
    GtkWindow* dialog_parent() const;

    const Config& config_;
    GThreadPool* pool_ = nullptr;
    UserWaits waits_;
    std::map<std::uintptr_t, WindowEntry> windows_;
    std::map<std::uintptr_t, std::unique_ptr<FileFollower>> followers_;
    std::uintptr_t next_handle_ = 1;
};

}  // namespace ovelo::gtk
