/*
 * Scans a folder for a name starting with "renderD"; an error while opening or advancing ends the
 * scan as not found.
 */
#include "host/render_node_posix.hpp"

#include <filesystem>
#include <system_error>

namespace ovelo {

bool has_render_node(const std::string& dri_folder) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(dri_folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

}  // namespace ovelo
