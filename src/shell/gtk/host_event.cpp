/*
 * Calls the bridge's entry in the page's main script world and returns without waiting;
 * on_dispatched later receives the outcome and only logs a failure.
 */
#include "shell/gtk/host_event.hpp"

#include "host/uri.hpp"
#include "shell/gtk/glib_ptr.hpp"

namespace ovelo::gtk {
namespace {

// The bridge's private entry for host events.
constexpr const char* k_dispatch_body = "return window.__oveloHostEvent(event, payload);";

// A script exception, such as the entry not being defined in the page, arrives here as error;
// event is borrowed and must not be freed.
void on_dispatched(GObject* view, GAsyncResult* result, gpointer event) {
    GError* raw_error = nullptr;
    GObjectPtr<JSCValue> value(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw_error));
    GErrorPtr error(raw_error);
    if (error) g_warning("cannot hand the event %s to the page: %s", static_cast<const char*>(event), error->message);
}

}  // namespace

void send_host_event(WebKitWebView* view, const Config& config, const char* event, const std::string& payload) {
    const char* page_uri = webkit_web_view_get_uri(view);
    // With no URI loaded, or a page of another origin, the event is dropped silently, not queued.
    if (!page_uri || origin_of(page_uri) != config.bridge.app_origin) return;
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    // The keys become the parameter names that k_dispatch_body uses, so both must change together.
    g_variant_builder_add(&arguments, "{sv}", "event", g_variant_new_string(event));
    // The string is copied, so payload may die before the script runs.
    g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload.c_str()));
    // event is one of the host's constant names, so it outlives the call.
    webkit_web_view_call_async_javascript_function(view, k_dispatch_body, -1, g_variant_builder_end(&arguments),
                                                   nullptr, nullptr, nullptr, on_dispatched, const_cast<char*>(event));
}

}  // namespace ovelo::gtk
