// The "ovelo" scheme: the embedded page files, served from memory.
#pragma once

#include <webkit2/webkit2.h>

#include "host/shell.hpp"

namespace ovelo::gtk {

// Registered as the scheme handler; main thread. The file is decoded on a task of pool.
void serve_asset(WebKitURISchemeRequest* request, Shell& pool);

}  // namespace ovelo::gtk
