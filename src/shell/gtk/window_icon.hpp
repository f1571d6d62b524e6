// The window icon, made from the logo embedded at build time.
#pragma once

#include <gtk/gtk.h>

namespace ovelo::gtk {

void set_window_icon(GtkWindow* window);

}  // namespace ovelo::gtk
