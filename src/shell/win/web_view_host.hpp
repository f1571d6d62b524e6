// The window's web view: the environment with its data folder, the controller filling the window, the
// settings, the injected bridge, what the page may navigate to, and the web view's processes failing.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <string>

#include "host/config.hpp"
#include "host/restart_budget.hpp"
#include "shell/win/web_requests.hpp"
#include "shell/win/webview2.hpp"
#include "shell/win/webview2_loader.hpp"

namespace ovelo::win {

struct WebViewEvents {
    // The view the window's calls go to from now on: one that loads the page, or null when it is gone.
    std::function<void(ICoreWebView2* view)> view_changed;
    std::function<void()> page_load_started;
    // The view could not be made; runtime_missing when no runtime could make it.
    std::function<void(const std::string& reason, bool runtime_missing)> failed;
    // The view kept failing and is not made again; the window says so.
    std::function<void()> gave_up;
};

class WebViewHost {
public:
    // config, window_config and requests must outlive this object. Events arrive on the UI thread.
    WebViewHost(const Config& config, const WindowConfig& window_config, WebRequests& requests, WebViewEvents events);
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;

    // UI thread: starts making the view inside window; `view_changed` or `failed` follows. loader must
    // outlive this object.
    void start(HWND window, const WebView2Loader& loader);

    // UI thread: follow the window.
    void resize(const RECT& client);
    void moved();
    void focus();
    // UI thread: the window is going; the view closes and later completions are ignored.
    void close();

private:
    void create_environment();
    void on_environment(HRESULT result, ICoreWebView2Environment* environment);
    void on_controller(HRESULT result, ICoreWebView2Controller* controller);
    void configure();
    void navigate_home();
    void on_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
    void close_view();

    const Config& config_;
    const WindowConfig& window_config_;
    WebRequests& requests_;
    WebViewEvents events_;
    const WebView2Loader* loader_ = nullptr;
    HWND window_ = nullptr;
    bool closed_ = false;
    unsigned generation_ = 0;  // which view's completions still count: a recreated view's new ones only
    Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
    Microsoft::WRL::ComPtr<ICoreWebView2Controller> controller_;
    Microsoft::WRL::ComPtr<ICoreWebView2> view_;
    RestartBudget restarts_{3, std::chrono::minutes(1)};
};

}  // namespace ovelo::win
