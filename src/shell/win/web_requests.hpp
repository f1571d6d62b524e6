// The web view's requests to the two pseudo-hosts: the page files at the app origin, answered at once, and
// command calls at the command address, answered later through the event's deferral. The protocol (who may
// call, routing, replies, slices) is the host's; this turns WebView2's requests into it.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <cstdint>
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

class WebRequests {
public:
    // config, shell and this object must stay until the UI queue has closed.
    WebRequests(const Config& config, WinShell& shell, std::shared_ptr<UiQueue> ui, Dispatcher dispatch);

    // UI thread: serves view's requests for both pseudo-hosts from now on. Calls from it carry `window` and
    // count as coming from the window labelled `label`.
    void attach(ICoreWebView2* view, ICoreWebView2Environment* environment, std::uintptr_t window, std::string label);

    // UI thread: the view is closing; answers still on their way are dropped.
    void detach();

    // A new page load began, or the page's view closed: what the old page was sent, and what it sent, is
    // dropped.
    void begin_page_load() {
        slices_.begin_page_load();
        uploads_.begin_page_load();
    }

private:
    HRESULT on_request(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args);
    void serve_asset(ICoreWebView2WebResourceRequestedEventArgs* args, const std::string& uri);
    void serve_command(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args,
                       ICoreWebView2WebResourceRequest* request, const std::string& uri);
    void dispatch(Call call);

    const Config& config_;
    WinShell& shell_;
    std::shared_ptr<UiQueue> ui_;
    Dispatcher dispatch_;
    SliceStore slices_;
    UploadStore uploads_;
    Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
    std::shared_ptr<bool> attached_ = std::make_shared<bool>(false);
    std::uintptr_t window_ = 0;
    std::string label_;
};

// Sends reply as the response of the request args describes: its status, body and headers, with the CORS
// answer for allow_origin when that is not empty. UI thread.
void respond(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* args, Reply reply,
             std::string_view allow_origin);

}  // namespace ovelo::win
