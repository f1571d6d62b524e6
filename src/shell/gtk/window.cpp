#include "shell/gtk/window.hpp"

#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/window_icon.hpp"

namespace ovelo::gtk {

GtkWindow* make_window(const WindowConfig& config, WebKitWebView* view) {
    OVELO_ASSERT_MAIN_THREAD();
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_widget_set_name(GTK_WIDGET(window), config.label.c_str());
    gtk_window_set_role(window, config.label.c_str());
    gtk_window_set_title(window, config.title.c_str());
    // GTK 3 sizes the content area here, so the page's viewport is exactly this size.
    gtk_window_set_default_size(window, config.inner_size.width, config.inner_size.height);
    GdkGeometry geometry{};
    geometry.min_width = config.min_inner_size.width;
    geometry.min_height = config.min_inner_size.height;
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_decorated(window, config.decorated);
    gtk_window_set_position(window, config.centred ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
    gtk_window_set_keep_above(window, config.always_on_top);
    set_window_icon(window);
    if (config.maximized) gtk_window_maximize(window);
    if (config.fullscreen) gtk_window_fullscreen(window);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    return window;
}

}  // namespace ovelo::gtk
