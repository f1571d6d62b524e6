// Ovelo's web-process extension: it lets read_pdf bring a file into the app page at the speed of the disk. The
// custom-scheme answer that carries bytes otherwise reaches the page in small pieces, about ten times slower.
//
// Why the page gains no power by it: the one thing placed in the page is a reader for read_pdf, in the app page's
// main frame only, which the bridge takes away from the page's scripts before any of them runs. The reader sends
// the call's arguments to the window's side, which checks the caller as it checks the command bridge's callers,
// makes every check read_pdf makes (the arguments, the PDF path rule) and opens the file itself, read-only; it
// hands over a descriptor only when the file is a regular file, and only as the reply to that one call. The
// extension reads only descriptors that come as such replies, reads each once to its end and closes it; no
// descriptor, path or other host facility is ever shown to script. So the page can ask only for what read_pdf
// already answers, and gets the same bytes or the same error texts.
#include <webkit2/webkit-web-extension.h>

#include <exception>
#include <string>
#include <string_view>

#include "shell/gtk/extension/file_reader.hpp"
#include "shell/gtk/extension/reader_protocol.hpp"
#include "shell/gtk/glib_ptr.hpp"

namespace {

struct Settings {
    std::string app_origin;
    std::string reader_name;
};

// A document of the app page's origin: WebKit gives the frame's address in its canonical form, so one that begins
// with the origin and a slash is of that origin (no other host, port or user part can follow it).
bool of_app_origin(const char* uri, const std::string& origin) {
    return uri && std::string_view(uri).starts_with(origin + "/");
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer data) {
    const auto* settings = static_cast<const Settings*>(data);
    if (!webkit_frame_is_main_frame(frame) || !of_app_origin(webkit_frame_get_uri(frame), settings->app_origin)) return;
    try {
        ovelo::gtk::GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
        ovelo::gtk::reader::place_file_reader(context.get(), page, settings->reader_name.c_str());
    } catch (const std::exception& e) {
        // Without the reader the bridge posts read_pdf; nothing may escape into the engine.
        g_critical("cannot place the file reader: %s", e.what());
    }
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* /*extension*/,
                                                                               const GVariant* user_data) {
    auto* data = const_cast<GVariant*>(user_data);
    // Without its settings it places nothing, and the bridge posts every call.
    if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE(ovelo::gtk::reader::k_settings_type))) return;
    const char* origin = nullptr;
    const char* name = nullptr;
    g_variant_get(data, "(&s&s)", &origin, &name);
    static Settings settings{origin, name};  // for the life of the web process
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     &settings);
}
