/*
 * Builds the GTK application and runs it until its last window is destroyed. build_app prepares
 * the process, starts the toolkit and constructs State, which owns the configuration, shell,
 * bridge and web context; no window is opened by build_app's own code. GtkApp::run queues the
 * opening of the windows and enters the main loop. From then on signal handlers drive State
 * through raw pointers, and the count of open windows decides when the loop ends.
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "host/backend.hpp"
#include "shell/gtk/accessibility_bus.hpp"
#include "shell/gtk/file_reads.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/ipc_scheme.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/software_drawing.hpp"
#include "shell/gtk/startup_theme.hpp"
#include "shell/gtk/web_context.hpp"
#include "shell/gtk/web_view.hpp"
#include "shell/gtk/window.hpp"

namespace ovelo {
namespace gtk {
namespace {

// Callbacks keep the address of this object, so it must not move: it is built on the heap and
// handed on by unique_ptr.
struct State {
    State(Config c, Dispatcher dispatch)
        : config(std::move(c)),
          shell(config),
          ipc(shell, std::move(dispatch), config),
          automation_view([this] { return first_view(); }),
          context(make_web_context(config, shell, ipc, automation_view)) {}

    // Opens the windows itself if the idle callback in run has not done so yet, so an earlier
    // request still gets a view. Null when the shell has no entry for the first window.
    WebKitWebView* first_view() {
        open_windows();
        const WindowEntry* entry = shell.find_window(first_handle);
        return entry ? entry->view : nullptr;
    }

    // Opens the windows marked to be created at start; later calls do nothing.
    void open_windows() {
        OVELO_ASSERT_MAIN_THREAD();
        if (windows_opened) return;
        // Set before the loop, so that a nested call made while a window is being built, through
        // first_view for instance, does not open the windows a second time.
        windows_opened = true;
        for (const auto& window : config.windows) {
            if (window.create_at_start) open_window(window);
        }
    }

    // The order matters: the file answers, the shell's entry and both signal handlers are in place
    // before the load begins, so the first page load already finds them.
    void open_window(const WindowConfig& window_config) {
        WebKitWebView* view = make_web_view(context.get(), config, window_config);
        answer_file_reads(view, shell, config);
        GtkWindow* window = make_window(window_config, view);
        const auto handle = shell.add_window({window_config.label, window, view});
        // 0 stands for "no window yet", so this relies on add_window giving handles other than 0.
        if (!first_handle) first_handle = handle;
        ++open_count;
        // The destroy handler needs two values but a signal carries one data pointer: the state
        // travels on the window object, the handle as the pointer's own value.
        g_object_set_data(G_OBJECT(window), "ovelo-state", this);
        g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                             auto* state = static_cast<State*>(g_object_get_data(G_OBJECT(widget), "ovelo-state"));
                             state->shell.remove_window(reinterpret_cast<std::uintptr_t>(data));
                             state->ipc.begin_page_load();
                             // With two windows, closing one leaves 1 and the loop goes on;
                             // closing the other reaches 0 and ends it.
                             if (--state->open_count == 0) {
                                 state->shell.close();
                                 gtk_main_quit();
                             }
                         }),
                         reinterpret_cast<gpointer>(handle));
        g_signal_connect(view, "load-changed",
                         G_CALLBACK(+[](WebKitWebView* loading, WebKitLoadEvent event, gpointer data) {
                             // The signal comes for several stages of one load; acting on the
                             // first alone resets the bridge once a load, before the new page is
                             // committed.
                             if (event != WEBKIT_LOAD_STARTED) return;
                             auto* state = static_cast<State*>(data);
                             state->ipc.begin_page_load();
                             // A new page names the file it shows anew.
                             state->shell.follow_file(state->shell.window_of(loading), std::nullopt);
                         }),
                         this);
        const std::string page = page_uri(config.bridge, window_config);
        webkit_web_view_load_uri(view, page.c_str());
        load_chosen_theme();  // the page's process has started
        if (window_config.visible) gtk_widget_show_all(GTK_WIDGET(window));
        if (window_config.focused) gtk_window_present(window);
    }

    // Members are built in this order and destroyed in reverse. The constructor passes earlier
    // members to later ones, so config must stay first and context after all it is given.
    Config config;
    GtkShell shell;
    IpcScheme ipc;
    AutomationView automation_view;
    GObjectPtr<WebKitWebContext> context;
    std::uintptr_t first_handle = 0;
    int open_count = 0;
    bool windows_opened = false;
};

class GtkApp final : public App {
public:
    explicit GtkApp(std::unique_ptr<State> state) : state_(std::move(state)) {}
    std::optional<std::string> run() override;

private:
    std::unique_ptr<State> state_;
    // Written by the idle callback in run and read once the loop has ended; empty after a normal
    // close.
    std::optional<std::string> failure_;
};

std::optional<std::string> GtkApp::run() {
    // Queued before gtk_main, so the windows open once the loop is running, where gtk_main_quit
    // can end it. The high priority puts this ahead of ordinary idle work. Passing this is sound
    // because run does not return before the loop does.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) {
            auto* app = static_cast<GtkApp*>(data);
            // An exception must not pass through GLib's C frames, so its text is kept for run to
            // return.
            try {
                app->state_->open_windows();
            } catch (const std::exception& e) {
                app->failure_ = e.what();
                app->state_->shell.close();
                gtk_main_quit();
            }
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    gtk_main();
    return failure_;
}

}  // namespace
}  // namespace gtk

BuildOutcome build_app(Config config, Dispatcher dispatch) {
    using namespace gtk;
    remember_main_thread();
    // The window's class (X11) and application id (Wayland) come from the program name; named after the
    // application identifier, they match the desktop entry, so docks show the running window as Ovelo.
    g_set_prgname(config.identity.identifier.c_str());
    prefer_software_drawing_without_gpu();
    start_under_empty_theme();
    // After the writes above, since its thread reads the environment; before the toolkit starts, so that the bus
    // is up, and the thread done, well before the web view asks.
    wake_accessibility_bus();
    // Unlike gtk_init, this returns false instead of ending the process, so the caller gets a
    // reason to print.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        const char* wayland = g_getenv("WAYLAND_DISPLAY");
        std::string reason = "cannot open a display (";
        // An empty variable counts as unset: DISPLAY=:0 alone gives "cannot open a display
        // (DISPLAY=:0, WAYLAND_DISPLAY unset)".
        reason += display && *display ? std::string("DISPLAY=") + display : std::string("DISPLAY unset");
        reason +=
            wayland && *wayland ? std::string(", WAYLAND_DISPLAY=") + wayland : std::string(", WAYLAND_DISPLAY unset");
        reason += ")";
        return {nullptr, reason};
    }
    settle_empty_theme();
    // Must come before config is moved into State below.
    g_set_application_name(config.identity.product_name.c_str());
    try {
        auto state = std::make_unique<State>(std::move(config), std::move(dispatch));
        return {std::make_unique<GtkApp>(std::move(state)), {}};
    } catch (const std::exception& e) {
        return {nullptr, e.what()};
    }
}

}  // namespace ovelo
