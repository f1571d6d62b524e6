// The script a shell places in the page before the page's own scripts: the bridge, given its addresses.
#pragma once

#include <string>

#include "host/config.hpp"

namespace ovelo {

// The bridge function called with the command address, the slice path, the slices content type and the file
// reader's global of `bridge`, as JSON data (never as script built from strings).
std::string bridge_script(const BridgeConfig& bridge);

}  // namespace ovelo
