// The window's web view: the environment with its data folder, the controller filling the window, the
// settings, the injected bridge, what the page may navigate to, and the page's process failing.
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
    std::function<void(ICoreWebView2* view)> ready;  // the view exists and loads the page
    std::function<void()> page_load_started;
    // The view could not be made; runtime_missing when the environment found no runtime after all.
    std::function<void(const std::string& reason, bool runtime_missing)> failed;
};

class WebViewHost {
public:
    // config, window_config and requests must outlive this object. Events arrive on the UI thread.
    WebViewHost(const Config& config, const WindowConfig& window_config, WebRequests& requests, WebViewEvents events);
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;

    // UI thread: starts making the view inside window; `ready` or `failed` follows.
    void start(HWND window, const WebView2Loader& loader);

    // UI thread: follow the window.
    void resize(const RECT& client);
    void moved();
    void focus();
    // UI thread: the window is going; the view closes and later completions are ignored.
    void close();

private:
    void on_environment(HRESULT result, ICoreWebView2Environment* environment);
    void on_controller(HRESULT result, ICoreWebView2Controller* controller);
    void configure();
    void navigate_home();

    const Config& config_;
    const WindowConfig& window_config_;
    WebRequests& requests_;
    WebViewEvents events_;
    HWND window_ = nullptr;
    bool closed_ = false;
    Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
    Microsoft::WRL::ComPtr<ICoreWebView2Controller> controller_;
    Microsoft::WRL::ComPtr<ICoreWebView2> view_;
    RestartBudget restarts_{3, std::chrono::minutes(1)};
};

}  // namespace ovelo::win
