/*
 * Maps the kind of a web view process failure to the step to take, and carries out nothing itself.
 */
#include "shell/win/process_failure.hpp"

namespace ovelo::win {

FailureStep step_for(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    switch (kind) {
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
            return FailureStep::Wait;
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
            return FailureStep::ReloadPage;
        case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
            return FailureStep::RecreateView;
        // Kinds not named above, later additions included, leave the view alone.
        default:
            return FailureStep::Ignore;
    }
}

}  // namespace ovelo::win
