// Whether the machine has a GPU the web view could composite with.
#pragma once

#include <string>

namespace ovelo {

// True when the folder of DRM devices holds a render node (renderD128 and on). Without one, a web view's
// compositing runs on a software rasteriser. A folder that is missing or cannot be read counts as none.
bool has_render_node(const std::string& dri_folder = "/dev/dri");

}  // namespace ovelo
