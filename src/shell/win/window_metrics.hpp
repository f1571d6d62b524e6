// Sizes of the main window in the monitor's pixels. Toolkit-free, so the rules are unit-tested anywhere.
#pragma once

#include "host/config.hpp"

namespace ovelo::win {

// 96 dots per inch is 100 %: logical pixels equal physical ones there.
inline constexpr unsigned k_default_dpi = 96;

// A logical size in pixels of a monitor at dpi, rounded to the nearest pixel (halves away from zero).
Size physical_size(Size logical, unsigned dpi);

// The icon size the system reports (GetSystemMetricsForDpi), or fallback when it reports none (below 1).
int icon_size(int reported, int fallback);

}  // namespace ovelo::win
