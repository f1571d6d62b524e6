// The web view's requests to the app origin: the page files, answered at once, and command calls under the
// command path, answered later through the event's deferral. The protocol (who may call, routing, replies,
// slices) is the host's; this turns WebView2's requests into it.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "host/config.hpp"
#include "host/ipc.hpp"
#include "host/slice_store.hpp"
#include "host/upload_store.hpp"
#include "shell/win/ui_queue.hpp"
#include "shell/win/webview2.hpp"
#include "shell/win/win_shell.hpp"

namespace ovelo::win {

class DeferredAnswer;

// What calls in flight need after their window, or this object, is gone: pool tasks hold it by shared
// ownership. UI-thread members are touched on the UI thread only, while the queue delivers.
struct RequestContext {
    BridgeConfig bridge;
    std::shared_ptr<UiQueue> ui;
    Dispatcher dispatch;
    WinShell* shell = nullptr;  // lives as long as the queue delivers
    SliceStore slices;
    UploadStore uploads;
    // UI thread: the answers still owed to the page, by call number; each is completed exactly once.
    std::map<std::uint64_t, std::unique_ptr<DeferredAnswer>> open;
    std::uint64_t next_call = 1;
};

class WebRequests {
public:
    // config and shell must stay until the UI queue has closed.
    WebRequests(const Config& config, WinShell& shell, std::shared_ptr<UiQueue> ui, Dispatcher dispatch);
    ~WebRequests();
    WebRequests(const WebRequests&) = delete;
    WebRequests& operator=(const WebRequests&) = delete;

    // UI thread: serves view's requests from now on. Calls from it carry `window` and count as coming from
    // the window labelled `label`.
    void attach(ICoreWebView2* view, ICoreWebView2Environment* environment, std::uintptr_t window, std::string label);

    // UI thread: the view is closing. The calls it still waits for are answered with an error now; their
    // results, when they come, are dropped.
    void detach();

    // A new page load began, or the page's view closed: what the old page was sent, and what it sent, is
    // dropped.
    void begin_page_load() {
        context_->slices.begin_page_load();
        context_->uploads.begin_page_load();
    }

private:
    HRESULT on_request(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args);
    void serve_asset(ICoreWebView2WebResourceRequestedEventArgs* args, const std::string& uri);
    void serve_command(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args,
                       ICoreWebView2WebResourceRequest* request, const std::string& uri);

    const Config& config_;
    std::shared_ptr<RequestContext> context_;
    Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
    std::shared_ptr<bool> attached_ = std::make_shared<bool>(false);
    std::uintptr_t window_ = 0;
    std::string label_;
};

// Sends reply as the response of the request args describes: its status, body and headers, with the CORS
// answer for allow_origin when that is not empty. UI thread.
void respond(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* args, Reply reply,
             std::string_view allow_origin);

// The origin a command request comes from: its Origin header, or, where the web view sends none (a
// same-origin request), the page's own when the request is for the page's origin.
std::optional<std::string> caller_origin(const std::optional<std::string>& origin_header, std::string_view uri,
                                         const std::optional<std::string>& page);

}  // namespace ovelo::win
