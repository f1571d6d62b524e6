/*
 * Tells reload keys by virtual-key code, which ignores letter case.
 */
#include "shell/win/reload_keys.hpp"

namespace ovelo::win {

bool is_reload_key(UINT virtual_key, bool control_down) {
    return virtual_key == VK_F5 || (control_down && virtual_key == 'R');
}

}  // namespace ovelo::win
