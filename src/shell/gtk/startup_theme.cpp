#include "shell/gtk/startup_theme.hpp"

#include <gtk/gtk.h>

#include "startup_theme_gresource.hpp"

namespace ovelo::gtk {
namespace {

// The toolkit looks a theme up among the registered resources before its theme folders: the bundle holds an
// empty style sheet as /org/gtk/libgtk/theme/<name>/gtk.css, the name being its prefix's last part in
// startup_theme.gresource.xml.
constexpr const char* k_empty_theme = "Ovelo-startup";
bool theme_deferred = false;  // main thread only

}  // namespace

void start_under_empty_theme() {
    if (g_getenv("GTK_THEME")) return;
    // The resource reader copies the bundle itself if it is not aligned as it needs.
    GBytes* bytes = g_bytes_new_static(k_startup_theme_gresource, sizeof k_startup_theme_gresource);
    GResource* bundle = g_resource_new_from_data(bytes, nullptr);
    g_bytes_unref(bytes);
    if (!bundle) return;
    g_resources_register(bundle);
    g_resource_unref(bundle);
    // A new entry goes at the end of the environment. Taken out again before anything else is added (the toolkit's
    // start adds nothing), it moves no other entry under a thread that reads one.
    g_setenv("GTK_THEME", k_empty_theme, TRUE);
    theme_deferred = true;
}

void settle_empty_theme() {
    if (!theme_deferred) return;
    gtk_settings_get_default();
    g_unsetenv("GTK_THEME");
}

void load_chosen_theme() {
    if (!theme_deferred) return;
    theme_deferred = false;
    // The name is read afresh: from the settings now that the environment names no theme, as at a start without
    // the empty one.
    if (GtkSettings* settings = gtk_settings_get_default()) g_object_notify(G_OBJECT(settings), "gtk-theme-name");
}

}  // namespace ovelo::gtk
