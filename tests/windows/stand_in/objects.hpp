// The engine's objects, laid out as the shell's WebView2 declarations say: the environment, the controller,
// the web view with its settings, and what one web request carries (its request, headers, body, response and
// deferral). Each records what the shell asks of it; what the engine does on its own (requests, navigations,
// process failures) is played by the script (script.hpp).
#pragma once

#include <wrl/client.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "record.hpp"
#include "shell/win/com_object.hpp"
#include "shell/win/webview2.hpp"

namespace stand_in {

using Microsoft::WRL::ComPtr;
using ovelo::win::adopt;
using ovelo::win::ComObject;

extern LiveCount environments, controllers, views, settings_objects, requests, request_args, responses, deferrals,
    contents;

std::wstring take_text(LPCWSTR text);  // a copy
LPWSTR co_task_text(std::wstring_view text);

// What a view has been handed: its handlers, filters and the state a controller's Close ends.
struct ViewState {
    int id = 0;
    HWND parent = nullptr;
    bool closed = false;
    std::wstring source;
    std::vector<std::wstring> filters;
    std::map<int, ComPtr<ICoreWebView2WebResourceRequestedEventHandler>> requested;
    ComPtr<ICoreWebView2NavigationStartingEventHandler> navigation_starting;
    ComPtr<ICoreWebView2NavigationStartingEventHandler> frame_navigation_starting;
    ComPtr<ICoreWebView2NewWindowRequestedEventHandler> new_window;
    ComPtr<ICoreWebView2ProcessFailedEventHandler> process_failed;
    ComPtr<ICoreWebView2ContextMenuRequestedEventHandler> context_menu;
    ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler> accelerator_key;
    std::wstring script;  // the one added for document creation
    ComPtr<ICoreWebView2> view;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2Environment> environment;
    // Records a call; one on a closed view is recorded as a fault.
    void called(const char* method, const std::string& detail = {});
};

// The view the script plays against: the one made last.
ViewState* current_view();

// The engine's answer to a request, completed when the shell put a response and, if it took the deferral,
// completed it.
struct Exchange {
    int id = 0;
    bool deferred = false;
    int completions = 0;
    int failing_responses = 0;  // how many put_Response calls fail before one is taken
    ComPtr<ICoreWebView2WebResourceResponse> response;
    std::function<void(Exchange&)> finished;  // once, on the UI thread
};

ComPtr<ICoreWebView2WebResourceRequestedEventArgs> make_request(
    std::shared_ptr<Exchange> exchange, std::wstring method, std::wstring uri,
    std::vector<std::pair<std::wstring, std::wstring>> headers, std::string body);

struct ResponseFacts {
    int status = 0;
    std::wstring reason;
    std::wstring headers;
    IStream* content = nullptr;  // borrowed from the response
};
ResponseFacts facts_of(ICoreWebView2WebResourceResponse* response);

ComPtr<ICoreWebView2Environment> make_environment();

ComPtr<ICoreWebView2NavigationStartingEventArgs> make_navigation(std::wstring uri, bool user_initiated);
bool navigation_cancelled(ICoreWebView2NavigationStartingEventArgs* args);
ComPtr<ICoreWebView2NewWindowRequestedEventArgs> make_new_window(std::wstring uri, bool user_initiated);
bool new_window_handled(ICoreWebView2NewWindowRequestedEventArgs* args);
// Presses key (with Ctrl down when control) where the browser would act on it; whether the shell kept it
// from the browser.
bool press_key(ViewState& view, UINT key, bool control);

// Shows the default menu of these items' names; what is left of it once the shell had its say.
std::vector<std::wstring> show_context_menu(ViewState& view, const std::vector<std::wstring>& names);

ComPtr<ICoreWebView2ProcessFailedEventArgs> make_process_failure(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

// The script's turn once the page's first navigation went ahead.
void on_page_navigated(ViewState& view);

}  // namespace stand_in
