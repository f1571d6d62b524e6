#include "shell/gtk/gtk_shell.hpp"

#include <memory>
#include <stdexcept>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/main_dialogs.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/run_guarded.hpp"
#include "shell/gtk/thread_handoff.hpp"
#include "shell/gtk/wait_for_main.hpp"

namespace ovelo::gtk {
namespace {

// No upper bound: a task may wait for the user (a save dialog) or for a slow file (a FIFO) as long as it likes,
// and no number of such waits may keep other calls from being answered. Idle workers are reused.
constexpr gint k_unlimited_threads = -1;

void run_task(gpointer data, gpointer /*pool_data*/) {
    take_over(data);
    std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
    run_guarded(*task, "pool task");
}

const char* message_of(const GErrorPtr& error) { return error ? error->message : "unknown error"; }

// The page's print function returns once its dialog has closed, printed or cancelled: WebKitGTK prints a
// page's own print request before its script goes on.
void on_printed(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PrintDone> done(static_cast<PrintDone*>(data));
    GError* raw_error = nullptr;
    GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &raw_error));
    GErrorPtr error(raw_error);
    run_guarded([&] { (*done)(error ? std::optional<std::string>(error->message) : std::nullopt); }, "print answer");
}

}  // namespace

GtkShell::GtkShell(const Config& config) : config_(config) {
    GError* raw_error = nullptr;
    pool_ = g_thread_pool_new(run_task, nullptr, k_unlimited_threads, FALSE, &raw_error);
    GErrorPtr error(raw_error);
    if (!pool_) throw std::runtime_error(std::string("cannot create the task pool: ") + message_of(error));
}

GtkShell::~GtkShell() {
    // Tasks may still be waiting on a dialog that will never answer; do not wait for them.
    g_thread_pool_free(pool_, TRUE, FALSE);
}

void GtkShell::spawn(std::function<void()> task) {
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    GError* raw_error = nullptr;
    hand_over(owned.get());
    const bool pushed = g_thread_pool_push(pool_, owned.get(), &raw_error);
    GErrorPtr error(raw_error);
    if (!pushed) throw std::runtime_error(std::string("cannot start a pool task: ") + message_of(error));
    owned.release();
}

DialogChoice GtkShell::save_dialog(const std::string& suggested_name, const std::vector<FileFilter>& filters) {
    return wait_for_main<DialogChoice>(waits_, DialogChoice{}, [this, suggested_name, filters](auto deliver) {
        show_save_dialog(dialog_parent(), suggested_name, filters, std::move(deliver));
    });
}

bool GtkShell::confirm_replace(const std::string& path) {
    return wait_for_main<bool>(waits_, false, [this, path](auto deliver) {
        show_replace_question(dialog_parent(), path, std::move(deliver));
    });
}

void GtkShell::print(std::uintptr_t window, PrintDone done) {
    OVELO_ASSERT_MAIN_THREAD();
    const WindowEntry* entry = find_window(window);
    if (!entry || !entry->view) {
        done(std::string("the window's web view is no longer available"));
        return;
    }
    auto owned = std::make_unique<PrintDone>(std::move(done));
    webkit_web_view_evaluate_javascript(entry->view, "window.print()", -1, nullptr, nullptr, nullptr, on_printed,
                                        owned.release());
}

void GtkShell::follow_file(std::uintptr_t window, std::optional<std::string> path) {
    OVELO_ASSERT_MAIN_THREAD();
    followers_.erase(window);
    const WindowEntry* entry = find_window(window);
    if (!path || !entry || !entry->view) return;
    followers_.emplace(window, std::make_unique<FileFollower>(entry->window, entry->view, config_, std::move(*path)));
}

void GtkShell::close() { waits_.close(); }

std::uintptr_t GtkShell::add_window(WindowEntry entry) {
    OVELO_ASSERT_MAIN_THREAD();
    const auto handle = next_handle_++;
    windows_.emplace(handle, std::move(entry));
    return handle;
}

void GtkShell::remove_window(std::uintptr_t handle) {
    OVELO_ASSERT_MAIN_THREAD();
    followers_.erase(handle);
    windows_.erase(handle);
}

const WindowEntry* GtkShell::find_window(std::uintptr_t handle) const {
    OVELO_ASSERT_MAIN_THREAD();
    const auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : &it->second;
}

std::uintptr_t GtkShell::window_of(const WebKitWebView* view) const {
    OVELO_ASSERT_MAIN_THREAD();
    for (const auto& [handle, entry] : windows_) {
        if (view && entry.view == view) return handle;
    }
    return 0;
}

GtkWindow* GtkShell::dialog_parent() const { return windows_.empty() ? nullptr : windows_.begin()->second.window; }

}  // namespace ovelo::gtk
