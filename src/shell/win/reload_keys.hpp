// The keys with which the browser would reload the page, and with it drop the open document: F5 with any
// modifiers, Ctrl+R and Ctrl+Shift+R. The web view's other keys keep their default handling.
#pragma once

#include <windows.h>

namespace ovelo::win {

bool is_reload_key(UINT virtual_key, bool control_down);

}  // namespace ovelo::win
