// Files dropped from the file manager: this WebKit no longer turns them into the page's File objects,
// so their paths are handed to the page as the host event "drop-files".
#pragma once

#include <webkit2/webkit2.h>

#include "host/config.hpp"

namespace ovelo::gtk {

inline constexpr const char* k_drop_files_event = "drop-files";

// Watches native drops on view; WebKit's own drop handling (and the page's drag events) still run.
// config must outlive the view.
void forward_file_drops(WebKitWebView* view, const Config& config);

}  // namespace ovelo::gtk
