/*
 * Builds the script as a function expression called on the spot with one object of addresses.
 */
#include "host/bridge_script.hpp"

#include <nlohmann/json.hpp>

#include "bridge_js.hpp"

namespace ovelo {

std::string bridge_script(const BridgeConfig& bridge) {
    const nlohmann::json addresses{{"base", bridge.command_base},
                                   {"slicePath", bridge.slice_path},
                                   {"slicesType", bridge.slices_type},
                                   {"uploadPath", bridge.upload_path},
                                   {"fileReader", bridge.file_reader}};
    // The parentheses let the function be called where it stands; dump() quotes and escapes the
    // values.
    return std::string("(") + k_bridge_js + ")(" + addresses.dump() + ");\n";
}

}  // namespace ovelo
