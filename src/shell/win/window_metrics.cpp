/*
 * Scales logical sizes to physical pixels for a given DPI and replaces unusable icon sizes.
 */
#include "shell/win/window_metrics.hpp"

#include <cstdint>

namespace ovelo::win {
namespace {

int scale(int logical, unsigned dpi) {
    const std::int64_t product = static_cast<std::int64_t>(logical) * dpi;
    const std::int64_t half = k_default_dpi / 2;
    // Halves round away from zero: at one and a half times the default DPI, 3 becomes 5 and -3
    // becomes -5.
    return static_cast<int>(product >= 0 ? (product + half) / k_default_dpi : (product - half) / k_default_dpi);
}

}  // namespace

Size physical_size(Size logical, unsigned dpi) {
    if (dpi == 0) dpi = k_default_dpi;
    return {scale(logical.width, dpi), scale(logical.height, dpi)};
}

int icon_size(int reported, int fallback) { return reported < 1 ? fallback : reported; }

}  // namespace ovelo::win
