// The runtime's build from its folder name, and what the window does for each kind of process failure.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/win/process_failure.hpp"
#include "shell/win/runtime_folder.hpp"

namespace ovelo::win {
namespace {

// The last component must be exactly four numbers: 120.0.2210.91 splits into 120, 0, 2210 and 91,
// and the third is the build. Either slash separates folders, and a bare name will do. A trailing
// separator leaves an empty last component, and 99999999999 does not fit in an unsigned, so both
// give no build.
TEST(RuntimeFolderWin, BuildIsTheThirdNumberOfTheLastComponent) {
    const struct {
        const wchar_t* folder;
        std::optional<unsigned> build;
    } cases[] = {
        {L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91", 2210},
        {L"C:/runtime/131.0.2903.112", 2903},
        {L"131.0.2903.112", 2903},
        {L"C:\\runtime\\120.0.2210", std::nullopt},       // three numbers
        {L"C:\\runtime\\120.0.2210.91.5", std::nullopt},  // five
        {L"C:\\runtime\\120.0.x.91", std::nullopt},
        {L"C:\\runtime\\120.0.2210.91\\", std::nullopt},  // the caller trims separators
        {L"C:\\runtime\\Application", std::nullopt},
        {L"C:\\runtime\\120.0.99999999999.91", std::nullopt},  // out of range
    };
    // A narrow stream does not print a wide string as text, so a failure shows the path's length
    // instead.
    for (const auto& c : cases) EXPECT_EQ(runtime_build(c.folder), c.build) << std::wstring(c.folder).size();
}

// An unresponsive page process still exists and may recover, an exited one needs its page loaded
// again, and without the browser process the view itself is gone.
TEST(ProcessFailureWin, EachKindHasItsStep) {
    const struct {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind;
        FailureStep step;
    } cases[] = {
        {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, FailureStep::Wait},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, FailureStep::ReloadPage},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, FailureStep::RecreateView},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, FailureStep::Ignore},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, FailureStep::Ignore},
        {COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED, FailureStep::Ignore},
    };
    for (const auto& c : cases) EXPECT_EQ(step_for(c.kind), c.step) << c.kind;
}

}  // namespace
}  // namespace ovelo::win
