// The top-level window: its class, its size at the monitor's DPI, its minimum size, its icon, and what it
// tells the web view that fills it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "host/config.hpp"

namespace ovelo::win {

// The executable's icon group (IDI_APPLICATION's number), also the window's icon.
inline constexpr WORD k_icon_resource = 32512;

struct WindowEvents {
    std::function<void(const RECT& client)> resized;  // the client area changed size (DPI changes included)
    std::function<void()> moved;
    std::function<void()> focused;    // the window got the keyboard focus
    std::function<void()> destroyed;  // WM_DESTROY: the window is going (whoever ends the loop is told here)
};

// A window for config whose client area is its inner size in logical pixels at the DPI of the monitor the
// system placed it on; not shown yet. Throws when it cannot be made.
HWND create_main_window(const WindowConfig& config, const std::string& class_name, WindowEvents events);

// From now on the window shows text in its client area, where its web view was.
void set_window_notice(HWND window, const std::wstring& text);

// Shows it as the configuration says (visible, focused, maximized).
void show_main_window(HWND window, const WindowConfig& config);

}  // namespace ovelo::win
