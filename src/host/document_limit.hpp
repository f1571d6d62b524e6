// The largest document the page can hold, which every read of a document stops at.
#pragma once

#include <cstddef>

namespace ovelo {

static_assert(sizeof(std::size_t) >= 8, "documents of 4 GiB need a 64-bit address space");

// The web view's engine makes no byte array longer than 4 GiB (a longer one is refused as "length too large"),
// so more than this could never reach the page, and reading a device or an endless pipe must end somewhere.
inline constexpr std::size_t k_largest_document = std::size_t{1} << 32;

}  // namespace ovelo
