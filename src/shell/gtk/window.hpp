// The top-level window: its size rules, its icon, and the web view filling it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "host/config.hpp"

namespace ovelo::gtk {

// A window for config holding view (which it takes); not shown yet.
GtkWindow* make_window(const WindowConfig& config, WebKitWebView* view);

}  // namespace ovelo::gtk
