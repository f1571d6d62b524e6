#include "shell/win/web_view_host.hpp"

#include <cstdio>
#include <stdexcept>

#include "host/bridge_script.hpp"
#include "host/navigation.hpp"
#include "host/utf16_win.hpp"
#include "shell/win/com_handler.hpp"
#include "shell/win/com_text.hpp"
#include "shell/win/context_menu.hpp"
#include "shell/win/open_outside.hpp"
#include "shell/win/process_failure.hpp"
#include "shell/win/profile_folder.hpp"
#include "shell/win/reload_keys.hpp"

namespace ovelo::win {
namespace {

// Turns a failed HRESULT into an exception, so something above must catch it: on_controller does
// so for configure, and start passes it to its own caller.
void check(HRESULT hr, const char* what) {
    if (FAILED(hr)) throw std::runtime_error(std::string(what) + ": " + hresult_text(hr));
}

// WebView2 runs scripts added for document creation in every frame; the bridge belongs to the top one only.
std::wstring top_frame_only(const std::string& script) {
    // The closing brace follows the script directly, so a script whose last line is a line comment
    // has to end with a newline.
    return utf16_from_utf8("if (window === window.top) {\n" + script + "}\n");
}

// Gives an empty string when the address cannot be read, so decide still reaches a verdict.
std::string uri_of(ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR uri = nullptr;
    if (FAILED(args->get_Uri(&uri))) return {};
    return take_co_task_text(uri).value_or(std::string());
}

// Cancels what may not load here, handing a followed web or mail link to the system.
void decide(ICoreWebView2NavigationStartingEventArgs* args, const std::string& app_origin, bool main_frame) {
    const std::string uri = uri_of(args);
    // Starts as FALSE, so a failed getter counts as a navigation the user did not start.
    BOOL user_initiated = FALSE;
    args->get_IsUserInitiated(&user_initiated);
    Navigation verdict = decide_navigation(uri, app_origin, user_initiated != FALSE);
    // The empty documents frames may hold never replace the page itself.
    if (main_frame && verdict == Navigation::Load && main_frame_must_go_home(uri, app_origin))
        verdict = Navigation::Drop;
    if (verdict == Navigation::Load) return;
    // Drop and OpenOutside both end here: the view stays on its page, and only OpenOutside passes
    // the address on.
    args->put_Cancel(TRUE);
    if (verdict == Navigation::OpenOutside) open_outside(uri);
}

}  // namespace

WebViewHost::WebViewHost(const Config& config, const WindowConfig& window_config, WebRequests& requests,
                         WebViewEvents events)
    : config_(config), window_config_(window_config), requests_(requests), events_(std::move(events)) {}

void WebViewHost::start(HWND window, const WebView2Loader& loader) {
    window_ = window;
    loader_ = &loader;
    create_environment();
}

void WebViewHost::create_environment() {
    const unsigned generation = ++generation_;
    const std::wstring folder = profile_folder(config_.identity.identifier);
    const HRESULT started = loader_->create_environment(
        folder.c_str(), make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                            [this, generation](HRESULT result, ICoreWebView2Environment* environment) {
                                if (generation == generation_) on_environment(result, environment);
                                return S_OK;
                            })
                            .Get());
    // A runtime that cannot even start making one is as good as none.
    if (FAILED(started)) events_.failed("cannot create the web view's environment: " + hresult_text(started), true);
}

void WebViewHost::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
    if (closed_) return;
    if (FAILED(result) || !environment) {
        events_.failed("cannot create the web view's environment: " + hresult_text(result),
                       result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
        return;
    }
    environment_ = environment;
    const unsigned generation = generation_;
    const HRESULT started = environment->CreateCoreWebView2Controller(
        window_, make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                     [this, generation](HRESULT controller_result, ICoreWebView2Controller* controller) {
                         if (generation == generation_) {
                             on_controller(controller_result, controller);
                         } else if (controller) {
                             controller->Close();  // made for a view given up meanwhile
                         }
                         return S_OK;
                     })
                     .Get());
    if (FAILED(started)) events_.failed("cannot create the web view: " + hresult_text(started), false);
}

void WebViewHost::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
    if (closed_) {
        if (controller) controller->Close();
        return;
    }
    if (FAILED(result) || !controller) {
        events_.failed("cannot create the web view: " + hresult_text(result), false);
        return;
    }
    try {
        controller_ = controller;
        check(controller->get_CoreWebView2(&view_), "cannot reach the web view");
        RECT client{};
        GetClientRect(window_, &client);
        resize(client);
        // The browser's reload keys would drop the document; the page's own keys, and the browser's other
        // ones, are left as they are.
        EventRegistrationToken token{};
        check(controller->add_AcceleratorKeyPressed(
                  make_handler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
                      [](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                          UINT key = 0;
                          if (SUCCEEDED(args->get_VirtualKey(&key)) && is_reload_key(key, GetKeyState(VK_CONTROL) < 0))
                              args->put_Handled(TRUE);
                          return S_OK;
                      })
                      .Get(),
                  &token),
              "cannot watch the browser's keys");
        configure();
        // The page's keys work from the start, without a click into it first.
        focus();
    } catch (const std::exception& e) {
        events_.failed(e.what(), false);
    }
}

void WebViewHost::configure() {
    ComPtr<ICoreWebView2Settings> settings;
    check(view_->get_Settings(&settings), "cannot reach the web view's settings");
    check(settings->put_IsScriptEnabled(window_config_.javascript), "cannot set script execution");
    check(settings->put_AreDevToolsEnabled(window_config_.developer_tools), "cannot set the developer tools");
    // Ctrl with the wheel, + or - belongs to the page's own zoom unless the window lets the view zoom.
    check(settings->put_IsZoomControlEnabled(window_config_.zoom_keys), "cannot set the zoom keys");
    // The page talks to the host through requests only: no host objects, no web messages.
    check(settings->put_AreHostObjectsAllowed(FALSE), "cannot turn host objects off");
    check(settings->put_IsWebMessageEnabled(FALSE), "cannot turn web messages off");

    requests_.attach(view_.Get(), environment_.Get(), reinterpret_cast<std::uintptr_t>(window_), window_config_.label);

    EventRegistrationToken token{};
    // The default context menu keeps copying and selecting only; a runtime too old to let it be cut down
    // shows none, rather than one whose Back, Reload or Print drop the document.
    ComPtr<ICoreWebView2_11> menus;
    if (SUCCEEDED(view_.As(&menus)) && menus) {
        check(menus->add_ContextMenuRequested(make_handler<ICoreWebView2ContextMenuRequestedEventHandler>(
                                                  [](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) {
                                                      filter_context_menu(args);
                                                      return S_OK;
                                                  })
                                                  .Get(),
                                              &token),
              "cannot watch the context menu");
    } else {
        check(settings->put_AreDefaultContextMenusEnabled(FALSE), "cannot turn the context menu off");
    }
    const std::string& app_origin = config_.bridge.app_origin;
    check(view_->add_NavigationStarting(
              make_handler<ICoreWebView2NavigationStartingEventHandler>(
                  [this, app_origin](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                      decide(args, app_origin, true);
                      BOOL cancelled = FALSE;
                      args->get_Cancel(&cancelled);
                      if (!cancelled) events_.page_load_started();
                      return S_OK;
                  })
                  .Get(),
              &token),
          "cannot watch navigations");
    check(view_->add_FrameNavigationStarting(
              make_handler<ICoreWebView2NavigationStartingEventHandler>(
                  [app_origin](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                      decide(args, app_origin, false);
                      return S_OK;
                  })
                  .Get(),
              &token),
          "cannot watch frame navigations");
    // A request for a new window never opens one. A web or mail address the user followed goes to the
    // system instead, as a followed link does; one a script asked for goes nowhere.
    check(view_->add_NewWindowRequested(make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
                                            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                                                args->put_Handled(TRUE);
                                                BOOL user_initiated = FALSE;
                                                args->get_IsUserInitiated(&user_initiated);
                                                LPWSTR uri = nullptr;
                                                if (!user_initiated || FAILED(args->get_Uri(&uri))) return S_OK;
                                                const auto text = take_co_task_text(uri);
                                                if (text && decide_new_window(*text) == Navigation::OpenOutside)
                                                    open_outside(*text);
                                                return S_OK;
                                            })
                                            .Get(),
                                        &token),
          "cannot watch new-window requests");
    check(view_->add_ProcessFailed(
              make_handler<ICoreWebView2ProcessFailedEventHandler>([this](ICoreWebView2*,
                                                                          ICoreWebView2ProcessFailedEventArgs* args) {
                  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                  args->get_ProcessFailedKind(&kind);
                  on_process_failed(kind);
                  return S_OK;
              }).Get(),
              &token),
          "cannot watch the web view's processes");

    if (!config_.bridge.host_bridge) {
        navigate_home();
        events_.view_changed(view_.Get());
        return;
    }
    // The page is loaded once the bridge is in place, so it is there before the page's first script.
    const unsigned generation = generation_;
    check(view_->AddScriptToExecuteOnDocumentCreated(
              top_frame_only(bridge_script(config_.bridge)).c_str(),
              make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([this, generation](
                                                                                                 HRESULT result,
                                                                                                 LPCWSTR) {
                  if (closed_ || generation != generation_) return S_OK;
                  if (FAILED(result)) {
                      events_.failed("cannot place the host bridge in the page: " + hresult_text(result), false);
                      return S_OK;
                  }
                  navigate_home();
                  events_.view_changed(view_.Get());
                  return S_OK;
              }).Get()),
          "cannot place the host bridge in the page");
}

// A page whose process ended (a damaged document can exhaust its memory) would stay blank for good, and a
// view whose browser process ended is closed for good: the page, or the whole view, starts again instead,
// unless it keeps failing. A page that stops answering for a while is left to finish its work.
void WebViewHost::on_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    const FailureStep step = step_for(kind);
    if (step == FailureStep::Wait) {
        std::fprintf(stderr, "the page is not answering; waiting for it\n");
        return;
    }
    if (step == FailureStep::Ignore) {
        std::fprintf(stderr, "a web view process failed (kind %d)\n", kind);
        return;
    }
    if (!restarts_.allow(RestartBudget::Clock::now())) {
        std::fprintf(stderr, "the web view failed again; it is not started again\n");
        close_view();
        events_.gave_up();
        return;
    }
    if (step == FailureStep::ReloadPage) {
        std::fprintf(stderr, "the page's process failed; loading the app page again\n");
        navigate_home();
        return;
    }
    std::fprintf(stderr, "the web view's browser process ended; making the web view again\n");
    close_view();
    create_environment();
}

// Also runs after a process failure. A refused navigation is only logged and raises no failed
// event.
void WebViewHost::navigate_home() {
    const HRESULT hr = view_->Navigate(utf16_from_utf8(page_uri(config_.bridge, window_config_)).c_str());
    if (FAILED(hr)) std::fprintf(stderr, "cannot load the app page: %s\n", hresult_text(hr).c_str());
}

void WebViewHost::resize(const RECT& client) {
    if (controller_) controller_->put_Bounds(client);
}

// Lets WebView2 place its own popups, such as menus, against the window's new position.
void WebViewHost::moved() {
    if (controller_) controller_->NotifyParentWindowPositionChanged();
}

void WebViewHost::focus() {
    if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

// The calls still waiting are answered first: nothing reaches the view once it is closed.
void WebViewHost::close_view() {
    ++generation_;
    if (view_) events_.view_changed(nullptr);
    requests_.detach();
    if (controller_) controller_->Close();
    controller_.Reset();
    view_.Reset();
    environment_.Reset();
}

void WebViewHost::close() {
    closed_ = true;
    close_view();
}

}  // namespace ovelo::win
