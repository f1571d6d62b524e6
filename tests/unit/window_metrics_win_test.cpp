/*
 * Checks how a logical window size becomes physical pixels at a given DPI, and when an icon size
 * gives way to its fallback.
 */
#include "shell/win/window_metrics.hpp"

#include <gtest/gtest.h>

namespace ovelo::win {
namespace {

TEST(WindowMetrics, LogicalSizesScaleWithTheMonitorsDpiToTheNearestPixel) {
    const struct {
        Size logical;
        // 96 is the base, so each side becomes side * dpi / 96, rounded separately: 420 at 120
        // gives 525.
        unsigned dpi;
        int width;
        int height;
    } cases[] = {
        {{1100, 800}, 96, 1100, 800},    // 100 %
        {{1100, 800}, 120, 1375, 1000},  // 125 %
        {{1100, 800}, 144, 1650, 1200},  // 150 %
        {{1100, 800}, 168, 1925, 1400},  // 175 %
        {{1100, 800}, 192, 2200, 1600},  // 200 %
        {{420, 480}, 144, 630, 720},
        {{420, 480}, 120, 525, 600},
        {{1100, 800}, 100, 1146, 833},  // 1145.83 and 833.33
        {{3, 5}, 144, 5, 8},            // 4.5 and 7.5: halves round up
        {{1100, 800}, 0, 1100, 800},    // no DPI known: taken as 100 %
    };
    for (const auto& c : cases) {
        const Size physical = physical_size(c.logical, c.dpi);
        // Every row shares these lines, so the streamed side and DPI tell which row failed; EXPECT
        // lets later rows still run.
        EXPECT_EQ(physical.width, c.width) << c.logical.width << " at " << c.dpi;
        EXPECT_EQ(physical.height, c.height) << c.logical.height << " at " << c.dpi;
    }
}

TEST(WindowMetrics, IconSizeFallsBackWhenTheSystemReportsNone) {
    EXPECT_EQ(icon_size(48, 32), 48);
    // The fallback is no minimum: 1 is kept although 32 is larger.
    EXPECT_EQ(icon_size(1, 32), 1);
    EXPECT_EQ(icon_size(0, 32), 32);
    EXPECT_EQ(icon_size(-1, 32), 32);
}

}  // namespace
}  // namespace ovelo::win
