/*
 * Decodes the embedded PNG through an in-memory stream into the window's icon, and only logs a
 * warning when that fails.
 */
#include "shell/gtk/window_icon.hpp"

#include "shell/gtk/glib_ptr.hpp"
#include "window_icon_png.hpp"

namespace ovelo::gtk {

void set_window_icon(GtkWindow* window) {
    GObjectPtr<GInputStream> stream(
        g_memory_input_stream_new_from_data(k_window_icon_png, sizeof k_window_icon_png, nullptr));
    GError* raw_error = nullptr;
    GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_stream(stream.get(), nullptr, &raw_error));
    // Takes over the error before the check below, so the early return frees it too.
    GErrorPtr error(raw_error);
    if (!icon) {
        g_warning("cannot load the window icon: %s", error ? error->message : "unknown error");
        return;
    }
    gtk_window_set_icon(window, icon.get());
}

}  // namespace ovelo::gtk
