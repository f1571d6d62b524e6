// What the window does when one of the web view's processes fails, by the failure's kind. Toolkit-free
// apart from the kind's numbers, so the table is unit-tested.
#pragma once

#include "shell/win/webview2.hpp"

namespace ovelo::win {

enum class FailureStep {
    Wait,          // the page is busy (pdf.js works on its thread): reloading would lose the document
    ReloadPage,    // the page's process ended; the view lives on and loads the page again
    RecreateView,  // the browser process ended: the view is closed for good, a new one is made
    Ignore,        // a helper process the runtime starts again by itself
};

FailureStep step_for(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

}  // namespace ovelo::win
