// The "ovelo" scheme: the embedded page files, served from memory.
#pragma once

#include <webkit2/webkit2.h>

namespace ovelo::gtk {

// Registered as the scheme handler; main thread.
void serve_asset(WebKitURISchemeRequest* request);

}  // namespace ovelo::gtk
