#include "shell/gtk/file_drop.hpp"

#include <exception>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/uri.hpp"
#include "shell/gtk/host_event.hpp"
#include "shell/gtk/main_thread.hpp"

namespace ovelo::gtk {
namespace {

constexpr const char* k_state_key = "ovelo-file-drop";

// One drag, kept on its drag context so it dies with it. WebKit asks for the data while the drag moves,
// usually before the drop; either order delivers once.
struct DragState {
    bool have_paths = false;
    bool dropped = false;
    bool delivered = false;
    std::vector<std::string> paths;
};

DragState& state_of(GdkDragContext* context) {
    auto* state = static_cast<DragState*>(g_object_get_data(G_OBJECT(context), k_state_key));
    if (!state) {
        state = new DragState;
        g_object_set_data_full(G_OBJECT(context), k_state_key, state,
                               [](gpointer data) { delete static_cast<DragState*>(data); });
    }
    return *state;
}

void deliver(WebKitWebView* view, const Config& config, const std::vector<std::string>& paths) {
    send_host_event(view, config, k_drop_files_event, nlohmann::json(paths).dump());
}

// A drop that names no local file (text, a web address, a link dragged inside the page) is no drop of
// files: the page hears nothing of it.
void deliver_when_complete(WebKitWebView* view, const Config& config, DragState& state) {
    if (!state.have_paths || !state.dropped || state.delivered) return;
    state.delivered = true;
    if (!state.paths.empty()) deliver(view, config, state.paths);
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint /*x*/, gint /*y*/, GtkSelectionData* data,
                           guint /*info*/, guint /*time*/, gpointer config) {
    try {
        if (gtk_selection_data_get_target(data) != gdk_atom_intern_static_string("text/uri-list")) return;
        gint length = 0;
        const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
        DragState& state = state_of(context);
        if (state.have_paths) return;  // the first answer of this drag is the one kept
        state.have_paths = true;
        if (bytes && length > 0) {
            state.paths = local_paths_in_uri_list({reinterpret_cast<const char*>(bytes), std::size_t(length)});
        }
        deliver_when_complete(WEBKIT_WEB_VIEW(widget), *static_cast<const Config*>(config), state);
    } catch (const std::exception& e) {
        g_critical("cannot read the dropped files: %s", e.what());
    }
}

// Runs before WebKit's own handler and lets it run (FALSE), so the page still sees its drop event.
gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint /*x*/, gint /*y*/, guint /*time*/,
                      gpointer config) {
    try {
        DragState& state = state_of(context);
        state.dropped = true;
        deliver_when_complete(WEBKIT_WEB_VIEW(widget), *static_cast<const Config*>(config), state);
    } catch (const std::exception& e) {
        g_critical("cannot hand dropped files to the page: %s", e.what());
    }
    return FALSE;
}

}  // namespace

void forward_file_drops(WebKitWebView* view, const Config& config) {
    OVELO_ASSERT_MAIN_THREAD();
    auto* data = const_cast<Config*>(&config);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), data);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), data);
}

}  // namespace ovelo::gtk
