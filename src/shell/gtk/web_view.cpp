#include "shell/gtk/web_view.hpp"

#include <chrono>
#include <exception>
#include <string>
#include <string_view>

#include "host/bridge_script.hpp"
#include "host/navigation.hpp"
#include "host/render_node_posix.hpp"
#include "host/restart_budget.hpp"
#include "shell/gtk/context_menu.hpp"
#include "shell/gtk/file_drop.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/web_context.hpp"

namespace ovelo::gtk {
namespace {

void open_in_default_browser(WebKitWebView* view, const char* uri) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GError* raw_error = nullptr;
    gtk_show_uri_on_window(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, uri, GDK_CURRENT_TIME, &raw_error);
    GErrorPtr error(raw_error);
    if (error) g_warning("cannot open %s: %s", uri, error->message);
}

void open_outside_if_allowed(WebKitWebView* view, const char* uri) {
    if (uri && decide_new_window(uri) == Navigation::OpenOutside) open_in_default_browser(view, uri);
}

const char* request_uri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    return request ? webkit_uri_request_get_uri(request) : nullptr;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    try {
        const auto* config = static_cast<const Config*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            auto* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = request_uri(action);
            const bool link =
                webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
            const Navigation verdict = uri ? decide_navigation(uri, config->bridge.app_origin, link) : Navigation::Drop;
            if (verdict == Navigation::Load) return FALSE;  // the default: load it
            if (verdict == Navigation::OpenOutside) open_in_default_browser(view, uri);
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            auto* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            open_outside_if_allowed(view, request_uri(action));
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    } catch (const std::exception& e) {
        g_critical("navigation decision failed: %s", e.what());
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

// The address the window shows, and how often it may be loaded again after its web process ended.
struct Home {
    std::string uri;
    std::string origin;
    RestartBudget restarts{3, std::chrono::minutes(1)};
};

// The policy above lets every frame load about:blank and about:srcdoc, since it cannot tell frames apart;
// should the main frame itself commit to anything off our origin, it goes back to the app page.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const auto* home = static_cast<const Home*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && !main_frame_must_go_home(uri, home->origin)) return;
    g_warning("the main frame left the app page for %s; loading it again", uri ? uri : "(nothing)");
    webkit_web_view_load_uri(view, home->uri.c_str());
}

// A page whose process crashed or ran out of memory (a damaged document can make the PDF library exhaust
// it) would leave the window blank for good; the app page starts again instead, showing its drop zone.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto* home = static_cast<Home*>(data);
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory" : "crashed";
    if (!home->restarts.allow(RestartBudget::Clock::now())) {
        g_warning("the page's web process %s again; it is not started again", why);
        return;
    }
    g_warning("the page's web process %s; loading the app page again", why);
    webkit_web_view_load_uri(view, home->uri.c_str());
}

// Only reached if a new-window request got past the policy above: never opens a second view.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer /*data*/) {
    try {
        open_outside_if_allowed(view, request_uri(action));
    } catch (const std::exception& e) {
        g_critical("cannot open a new-window request: %s", e.what());
    }
    return nullptr;
}

}  // namespace

WebKitWebView* make_web_view(WebKitWebContext* context, const Config& config, const WindowConfig& window) {
    OVELO_ASSERT_MAIN_THREAD();
    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    if (config.bridge.host_bridge) {
        const std::string bridge = bridge_script(config.bridge);
        WebKitUserScript* script =
            webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content.get(), script);
        webkit_user_script_unref(script);
    }

    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_enable_javascript(settings.get(), window.javascript);
    webkit_settings_set_enable_developer_extras(settings.get(), window.developer_tools);
    // Without a GPU, compositing runs on a software rasteriser, which shows the first frames after the page's
    // first one over a second late and draws the page canvases many times slower than painting without it.
    if (!has_render_node()) {
        webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content.get(), "settings", settings.get(), "is-controlled-by-automation",
                                              automation_requested(), nullptr));
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), const_cast<Config*>(&config));
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    auto* home = new Home{page_uri(config.bridge, window), config.bridge.app_origin};
    g_object_set_data_full(
        G_OBJECT(view), "ovelo-home", home, +[](gpointer p) { delete static_cast<Home*>(p); });
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), home);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), home);
    if (config.bridge.host_bridge) forward_file_drops(view, config);
    return view;
}

}  // namespace ovelo::gtk
