/*
 * Builds the WebKit context under which the web views run. make_web_context runs on the main
 * thread before any view exists and fixes what the web process starts with: its folders, its
 * extension and the two schemes. From then on WebKit calls the on_ functions, which reach the rest
 * of the program only through the untyped pointer given when they were registered. Under
 * automation the path has two steps: a started session is first told the program's name and
 * version, then has its own signal connected to supply a view.
 */
#include "shell/gtk/web_context.hpp"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/extension/reader_protocol.hpp"
#include "shell/gtk/main_thread.hpp"

namespace ovelo::gtk {
namespace {

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
    serve_asset(request, *static_cast<Shell*>(data));
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
    static_cast<IpcScheme*>(data)->handle(request);  // catches its own failures
}

WebKitWebView* on_create_automation_view(WebKitAutomationSession* /*session*/, gpointer data) {
    // An exception must not unwind through GLib's C frames, so a failure ends here as a null view.
    try {
        return (*static_cast<const AutomationView*>(data))();
    } catch (const std::exception& e) {
        g_critical("cannot give the automation session a view: %s", e.what());
        return nullptr;
    }
}

struct AutomationStart {
    const AutomationView* view;
    const Identity* identity;
};

void on_automation_started(WebKitWebContext* /*context*/, WebKitAutomationSession* session, gpointer data) {
    const auto* start = static_cast<const AutomationStart*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, start->identity->product_name.c_str());
    guint64 major = 0, minor = 0, micro = 0;
    const auto& version = start->identity->version;
    // Fields that do not parse keep their zero: "2.5" gives 2, 5, 0, "2.5.1-rc" gives 2, 5, 1, and
    // text without a leading number gives 0, 0, 0.
    std::sscanf(version.c_str(), "%" G_GUINT64_FORMAT ".%" G_GUINT64_FORMAT ".%" G_GUINT64_FORMAT, &major, &minor,
                &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_automation_view),
                     const_cast<AutomationView*>(start->view));
}

std::string user_folder(const gchar* base, const std::string& identifier) {
    GCharPtr path{g_build_filename(base, identifier.c_str(), nullptr)};
    return path.get();
}

// The web-process extension's folder: PREFIX/lib/ovelo beside PREFIX/bin/ovelo where the program is installed,
// else the build folder's own, beside the program; none when neither is there.
std::optional<std::string> web_extension_folder() {
    // The link names the running binary itself, however it was started, so the folders below do
    // not depend on the working directory or PATH.
    GCharPtr program{g_file_read_link("/proc/self/exe", nullptr)};
    if (!program) return std::nullopt;
    GCharPtr folder{g_path_get_dirname(program.get())};
    // The order matters: where both folders exist, the installed one is taken.
    for (const char* relative : {"../" OVELO_WEB_EXTENSION_INSTALL_DIR, OVELO_WEB_EXTENSION_BUILD_DIR}) {
        GCharPtr candidate{g_build_filename(folder.get(), relative, nullptr)};
        if (g_file_test(candidate.get(), G_FILE_TEST_IS_DIR)) return std::string(candidate.get());
    }
    return std::nullopt;
}

// The extension places the read_pdf reader in the app page; without it the bridge posts read_pdf.
void load_web_extension(WebKitWebContext* context, const BridgeConfig& bridge) {
    const auto folder = web_extension_folder();
    if (!folder || bridge.file_reader.empty()) return;
    webkit_web_context_set_web_extensions_directory(context, folder->c_str());
    // g_variant_new reads its arguments by k_settings_type, so that format must match these two C
    // strings in number and order.
    webkit_web_context_set_web_extensions_initialization_user_data(
        context, g_variant_new(reader::k_settings_type, bridge.app_origin.c_str(), bridge.file_reader.c_str()));
}

}  // namespace

// Only the variable's presence counts, so an empty value also turns automation on. make_web_view
// asks this too, which keeps the view's automation flag in step with the context's.
bool automation_requested() { return g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr; }

GObjectPtr<WebKitWebContext> make_web_context(const Config& config, Shell& pool, IpcScheme& ipc,
                                              const AutomationView& automation_view) {
    OVELO_ASSERT_MAIN_THREAD();
    const auto data_dir = user_folder(g_get_user_data_dir(), config.identity.identifier);
    const auto cache_dir = user_folder(g_get_user_cache_dir(), config.identity.identifier);
    GObjectPtr<WebKitWebsiteDataManager> data_manager(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(), "base-cache-directory",
                     cache_dir.c_str(), nullptr)));
    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(data_manager.get()));
    load_web_extension(context.get(), config.bridge);

    const auto& bridge = config.bridge;
    // The handlers cast the pointer straight back to Shell and IpcScheme, so it must be passed as
    // exactly those types. The null destroy notify leaves ownership with the caller.
    webkit_web_context_register_uri_scheme(context.get(), bridge.app_scheme.c_str(), on_asset_request, &pool, nullptr);
    webkit_web_context_register_uri_scheme(context.get(), bridge.ipc_scheme.c_str(), on_ipc_request, &ipc, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    for (const auto& scheme : {bridge.app_scheme, bridge.ipc_scheme}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        // The app page and the ipc scheme differ in origin, so the page's calls are cross-origin
        // requests; finish_request sends the matching Access-Control-Allow-Origin header.
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }

    if (automation_requested()) {
        webkit_web_context_set_automation_allowed(context.get(), TRUE);
        // Owned by the signal connection, whose destroy notify deletes it. It holds pointers into
        // config as well as to automation_view, so config must also outlive the context.
        auto* start = new AutomationStart{&automation_view, &config.identity};
        g_signal_connect_data(
            context.get(), "automation-started", G_CALLBACK(on_automation_started), start,
            [](gpointer data, GClosure*) { delete static_cast<AutomationStart*>(data); }, GConnectFlags{});
    }
    return context;
}

}  // namespace ovelo::gtk
