#include "shell/gtk/window.hpp"

#include <stdexcept>

#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/window_icon.hpp"

namespace ovelo::gtk {
namespace {

struct InnerSize {
    int width;
    int height;
};

// Where the toolkit draws its own title bar (client-side decorations), the default size covers it too.
// The first allocation of the view after the window is mapped tells how much to add so that the page
// gets exactly its configured size; after that the user owns the window's size.
void on_first_allocation(GtkWidget* view, GdkRectangle* allocation, gpointer data) {
    GtkWidget* top = gtk_widget_get_toplevel(view);
    if (!GTK_IS_WINDOW(top) || !gtk_widget_get_mapped(top)) return;
    const auto* target = static_cast<const InnerSize*>(data);
    const int extra_width = target->width - allocation->width;
    const int extra_height = target->height - allocation->height;
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_first_allocation), data);
    if (extra_width == 0 && extra_height == 0) return;
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(top), &width, &height);
    gtk_window_resize(GTK_WINDOW(top), width + extra_width, height + extra_height);
}

}  // namespace

GtkWindow* make_window(const WindowConfig& config, WebKitWebView* view) {
    OVELO_ASSERT_MAIN_THREAD();
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!widget) throw std::runtime_error("cannot create the window");
    auto* window = GTK_WINDOW(widget);
    gtk_widget_set_name(GTK_WIDGET(window), config.label.c_str());
    gtk_window_set_role(window, config.label.c_str());
    gtk_window_set_title(window, config.title.c_str());
    // GTK 3 sizes the content area here, so the page's viewport is exactly this size.
    gtk_window_set_default_size(window, config.inner_size.width, config.inner_size.height);
    GdkGeometry geometry{};
    geometry.min_width = config.min_inner_size.width;
    geometry.min_height = config.min_inner_size.height;
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    // The hints may count a toolkit-drawn title bar; the view's own minimum keeps the page at least this big.
    gtk_widget_set_size_request(GTK_WIDGET(view), config.min_inner_size.width, config.min_inner_size.height);
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_decorated(window, config.decorated);
    gtk_window_set_position(window, config.centred ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
    gtk_window_set_keep_above(window, config.always_on_top);
    set_window_icon(window);
    if (config.maximized) gtk_window_maximize(window);
    if (config.fullscreen) gtk_window_fullscreen(window);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    if (!config.maximized && !config.fullscreen) {
        g_signal_connect_data(
            view, "size-allocate", G_CALLBACK(on_first_allocation),
            new InnerSize{config.inner_size.width, config.inner_size.height},
            [](gpointer data, GClosure*) { delete static_cast<InnerSize*>(data); }, GConnectFlags{});
    }
    return window;
}

}  // namespace ovelo::gtk
