// The Windows backend's entry: COM and the common controls for the UI thread, the runtime check, the windows
// with their web views, and the message loop.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "host/backend.hpp"
#include "shell/win/com_text.hpp"
#include "shell/win/error_log.hpp"
#include "shell/win/main_window.hpp"
#include "shell/win/profile_folder.hpp"
#include "shell/win/runtime_notice.hpp"
#include "shell/win/ui_queue.hpp"
#include "shell/win/web_requests.hpp"
#include "shell/win/web_view_host.hpp"
#include "shell/win/webview2_loader.hpp"
#include "shell/win/win_shell.hpp"

namespace ovelo {
namespace win {
namespace {

// One window and what serves its web view.
struct WindowParts {
    // view is given this->window_config, the copy held here, because the plain name means the
    // constructor's parameter, which belongs to the caller.
    WindowParts(const Config& config, const WindowConfig& window_config, WinShell& shell,
                const std::shared_ptr<UiQueue>& ui, const Dispatcher& dispatch, WebViewEvents events)
        : window_config(window_config),
          requests(config, shell, ui, dispatch),
          view(config, this->window_config, requests, std::move(events)) {}

    // Members are built in this order and destroyed in reverse, so requests exists before view is
    // given it and is still there while view is destroyed.
    WindowConfig window_config;
    WebRequests requests;
    WebViewHost view;
    HWND window = nullptr;
};

struct State {
    State(Config c, Dispatcher d, WebView2Loader l, std::shared_ptr<UiQueue> queue)
        : config(std::move(c)), dispatch(std::move(d)), loader(std::move(l)), ui(std::move(queue)), shell(ui) {}

    // Opens the windows marked to be created at start.
    void open_windows() {
        for (const auto& window_config : config.windows) {
            if (window_config.create_at_start) open_window(window_config);
        }
        // With no window open nothing would later end the loop, so the quit message is queued here
        // and run returns once it reads it.
        if (open_count == 0) PostQuitMessage(0);
    }

    void open_window(const WindowConfig& window_config) {
        // view_events gets the size before the insertion, which is the new element's index: 0 for
        // the first window, 1 for the second. Nothing is erased from the list, so the index stays
        // right after a window closes.
        WindowParts& parts =
            windows.emplace_back(config, window_config, shell, ui, dispatch, view_events(windows.size()));
        WindowEvents events;
        events.resized = [&parts](const RECT& client) { parts.view.resize(client); };
        events.moved = [&parts] { parts.view.moved(); };
        events.focused = [&parts] { parts.view.focus(); };
        events.destroyed = [this, &parts] { window_closed(parts); };
        parts.window = create_main_window(parts.window_config, config.identity.identifier, std::move(events));
        ++open_count;
        if (windows.size() == 1) shell.set_dialog_owner(parts.window);
        show_main_window(parts.window, parts.window_config);
        // Started last because the callbacks from view_events use parts.window, which must hold
        // the handle by then.
        parts.view.start(parts.window, loader);
    }

    // The callbacks hold an index because the WindowParts they serve is not built yet when they
    // are made.
    WebViewEvents view_events(std::size_t index) {
        WebViewEvents events;
        events.view_changed = [this, index](ICoreWebView2* view) {
            WindowParts& parts = part(index);
            shell.set_web_view(reinterpret_cast<std::uintptr_t>(parts.window), view);
        };
        events.gave_up = [this, index] {
            WindowParts& parts = part(index);
            set_window_notice(parts.window, k_view_failed_text);
            show_error_notice(parts.window, k_view_failed_text);
        };
        events.page_load_started = [this, index] {
            WindowParts& parts = part(index);
            parts.requests.begin_page_load();
            // A new page names the file it shows anew.
            shell.follow_file(reinterpret_cast<std::uintptr_t>(parts.window), std::nullopt);
        };
        events.failed = [this, index](const std::string& reason, bool runtime_missing) {
            WindowParts& parts = part(index);
            // The first reason is kept for run to return; later ones do not replace it.
            if (!failure) failure = reason;
            if (runtime_missing) show_runtime_missing_notice(parts.window);
            DestroyWindow(parts.window);
        };
        return events;
    }

    // index must name an element already in the list, so a callback from view_events may run once
    // emplace_back has returned, not during it.
    WindowParts& part(std::size_t index) {
        auto it = windows.begin();
        std::advance(it, index);
        return *it;
    }

    // The last window closing ends the loop: open dialogs are answered as cancelled first, so no save waits.
    void window_closed(WindowParts& parts) {
        // The shell is told first, so it is not left with a pointer to a view that is being
        // closed.
        shell.set_web_view(reinterpret_cast<std::uintptr_t>(parts.window), nullptr);
        parts.view.close();
        parts.requests.begin_page_load();
        if (--open_count == 0) {
            shell.close();
            PostQuitMessage(0);
        }
    }

    Config config;
    Dispatcher dispatch;
    WebView2Loader loader;
    std::shared_ptr<UiQueue> ui;
    WinShell shell;
    std::list<WindowParts> windows;  // a list: the windows' callbacks keep references into it
    int open_count = 0;
    std::optional<std::string> failure;
};

class WinApp final : public App {
public:
    explicit WinApp(std::unique_ptr<State> state) : state_(std::move(state)) {}
    WinApp(const WinApp&) = delete;
    WinApp& operator=(const WinApp&) = delete;
    // state_ is reset by hand because members are destroyed after this body: what it holds of COM
    // has to be released before OleUninitialize, which pairs with the OleInitialize in build_app.
    ~WinApp() override {
        state_->ui->close();
        state_.reset();
        OleUninitialize();
    }

    // Returns none after a normal end, otherwise the text of the failure: an exception while
    // opening the windows, or the first reason a view reported.
    std::optional<std::string> run() override {
        try {
            state_->open_windows();
        } catch (const std::exception& e) {
            state_->shell.close();
            return std::string(e.what());
        }
        MSG message;
        // GetMessageW gives 0 for the quit message and -1 on an error, and both end the loop.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return state_->failure;
    }

private:
    std::unique_ptr<State> state_;
};

}  // namespace
}  // namespace win

BuildOutcome build_app(Config config, Dispatcher dispatch) {
    using namespace win;
    try {
        start_error_log(profile_folder(config.identity.identifier));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no log file: %s\n", e.what());
    }
    // The UI thread is a single-threaded apartment with OLE, as the web view and the dialogs need.
    const HRESULT ole = OleInitialize(nullptr);
    // S_FALSE, for a thread already initialised, passes as success and needs its OleUninitialize
    // too, so each return below either makes that call first or leaves it to WinApp.
    if (FAILED(ole)) return {nullptr, "cannot initialise COM: " + hresult_text(ole)};
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    LoaderOutcome found = load_webview2();
    if (!found.loader) {
        show_runtime_missing_notice(nullptr);
        OleUninitialize();
        return {nullptr, "could not find the WebView2 Runtime: " + found.failure};
    }
    try {
        auto state = std::make_unique<State>(std::move(config), std::move(dispatch), std::move(*found.loader),
                                             UiQueue::create());
        return {std::make_unique<WinApp>(std::move(state)), {}};
    } catch (const std::exception& e) {
        // By now unwinding has destroyed any State already built, so nothing of it outlives COM.
        OleUninitialize();
        return {nullptr, e.what()};
    }
}

}  // namespace ovelo
