// The window's web view: settings, the injected bridge, and what the page may navigate to.
#pragma once

#include <webkit2/webkit2.h>

#include "host/config.hpp"

namespace ovelo::gtk {

// A new view (floating reference, for packing into the window) on context. config must outlive it.
WebKitWebView* make_web_view(WebKitWebContext* context, const Config& config, const WindowConfig& window);

}  // namespace ovelo::gtk
