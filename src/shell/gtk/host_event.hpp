// Host events: the host tells the page something through the bridge's private entry, with the payload as
// JSON text, never as script.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "host/config.hpp"

namespace ovelo::gtk {

// Hands event with payload (one serialised JSON value) to the page in view, if it is the application's page.
void send_host_event(WebKitWebView* view, const Config& config, const char* event, const std::string& payload);

}  // namespace ovelo::gtk
