/*
 * Creates a top-level window and turns its messages into calls of the WindowEvents handlers.
 * create_main_window registers the class, makes the window where the system puts it and only then
 * sizes it, since the DPI is known once there is a monitor. A WindowState hangs on the window's
 * GWLP_USERDATA: window_proc stores it at WM_NCCREATE, later messages and set_window_notice find
 * it through state_of, and WM_NCDESTROY lets it go. The state has no lock, so these functions
 * belong on the thread that made the window.
 */
#include "shell/win/main_window.hpp"

#include <memory>
#include <stdexcept>

#include "host/utf16_win.hpp"
#include "shell/win/com_text.hpp"
#include "shell/win/window_metrics.hpp"

namespace ovelo::win {
namespace {

// The fallback sizes for a system that reports none; the large one is the documented 32 pixels.
constexpr int k_large_icon_fallback = 32;
constexpr int k_small_icon_fallback = 16;

struct WindowState {
    WindowConfig config;
    WindowEvents events;
    HICON large_icon = nullptr;
    HICON small_icon = nullptr;
    std::wstring notice;   // shown in the client area when not empty
    bool created = false;  // until CreateWindowExW returns, a failed creation leaves the state to its caller
};

// Null before WM_NCCREATE (WM_GETMINMAXINFO can come earlier) and again once WM_NCDESTROY has
// cleared it.
WindowState* state_of(HWND window) { return reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// Fullscreen overrides the rest. A decorated window starts with the full set of parts and loses
// the sizing frame and maximize box when not resizable; an undecorated one gains the sizing frame
// when resizable.
DWORD style_for(const WindowConfig& config) {
    if (config.fullscreen) return WS_POPUP;
    DWORD style = config.decorated ? WS_OVERLAPPEDWINDOW : (WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    if (config.decorated && !config.resizable) style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
    if (!config.decorated && config.resizable) style |= WS_THICKFRAME;
    return style;
}

DWORD ex_style_for(const WindowConfig& config) { return config.always_on_top ? WS_EX_TOPMOST : 0; }

unsigned dpi_of(HWND window) {
    const UINT dpi = GetDpiForWindow(window);
    return dpi ? dpi : k_default_dpi;
}

// The outer size whose client area is `inner` logical pixels at dpi.
SIZE outer_size(HWND window, Size inner, unsigned dpi) {
    const Size physical = physical_size(inner, dpi);
    // The rectangle grows outwards from 0, so its left and top can go negative: 0 to 800 that
    // becomes -8 to 808 is 816 wide.
    RECT rect{0, 0, physical.width, physical.height};
    AdjustWindowRectExForDpi(&rect, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)), dpi);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

HICON load_icon(int reported, int fallback) {
    const int size = icon_size(reported, fallback);
    // Loaded without LR_SHARED, so the handle is the caller's to destroy. Null when the icon
    // cannot be loaded.
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(k_icon_resource), IMAGE_ICON, size,
                                         size, LR_DEFAULTCOLOR));
}

// The icon at the system's large and small sizes for the window's DPI; replaces (and frees) the last ones.
void set_icons(HWND window, WindowState& state, unsigned dpi) {
    HICON large = load_icon(GetSystemMetricsForDpi(SM_CXICON, dpi), k_large_icon_fallback);
    HICON small = load_icon(GetSystemMetricsForDpi(SM_CXSMICON, dpi), k_small_icon_fallback);
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    // Freed only after WM_SETICON has put the new ones in place, so the window is not left holding
    // a destroyed icon. On the first call both are null.
    if (state.large_icon) DestroyIcon(state.large_icon);
    if (state.small_icon) DestroyIcon(state.small_icon);
    state.large_icon = large;
    state.small_icon = small;
}

// Sized for its monitor, at the place the system chose or centred on that monitor's work area.
void place(HWND window, const WindowConfig& config) {
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    if (config.fullscreen) {
        const RECT& area = info.rcMonitor;
        SetWindowPos(window, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    const SIZE size = outer_size(window, config.inner_size, dpi_of(window));
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    int x = 0;
    int y = 0;
    if (config.centred) {
        const RECT& area = info.rcWork;
        // A work area from 1920 to 3840 and a width of 1000 give 1920 + (1920 - 1000) / 2 = 2380.
        // A window larger than the area starts outside it by half the excess.
        x = area.left + (area.right - area.left - size.cx) / 2;
        y = area.top + (area.bottom - area.top - size.cy) / 2;
    } else {
        flags |= SWP_NOMOVE;
    }
    SetWindowPos(window, nullptr, x, y, size.cx, size.cy, flags);
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wparam, lparam);
    }
    WindowState* state = state_of(window);
    if (!state) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        case WM_GETMINMAXINFO: {
            const SIZE minimum = outer_size(window, state->config.min_inner_size, dpi_of(window));
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            // Tracking sizes are outer sizes, hence the conversion; the fields left alone keep the
            // system's values.
            info->ptMinTrackSize = {minimum.cx, minimum.cy};
            return 0;
        }
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            // The suggested rectangle is already scaled for the new DPI. A changed size comes back
            // as WM_SIZE, which is how `resized` hears of it.
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            set_icons(window, *state, HIWORD(wparam));
            return 0;
        }
        // DefWindowProcW sends WM_SIZE and WM_MOVE when it handles WM_WINDOWPOSCHANGED, so that
        // message must keep reaching the default branch.
        case WM_SIZE: {
            RECT client{};
            GetClientRect(window, &client);
            if (state->events.resized) state->events.resized(client);
            return 0;
        }
        case WM_MOVE:
            if (state->events.moved) state->events.moved();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            // BeginPaint and EndPaint run without a notice too: they validate the area, and
            // otherwise WM_PAINT would keep coming.
            HDC dc = BeginPaint(window, &paint);
            if (!state->notice.empty()) {
                RECT client{};
                GetClientRect(window, &client);
                // 24 logical pixels: at one and a half times k_default_dpi the margin is 36.
                const int margin = MulDiv(24, static_cast<int>(dpi_of(window)), k_default_dpi);
                InflateRect(&client, -margin, -margin);
                SetBkMode(dc, TRANSPARENT);
                SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
                DrawTextW(dc, state->notice.c_str(), -1, &client, DT_WORDBREAK | DT_NOPREFIX);
            }
            EndPaint(window, &paint);
            return 0;
        }
        case WM_SETFOCUS:
            if (state->events.focused) state->events.focused();
            return 0;
        case WM_DESTROY:
            if (state->events.destroyed) state->events.destroyed();
            return 0;
        case WM_NCDESTROY: {
            // The last message of the window's life; the pointer is cleared first, so nothing
            // later can reach the freed state.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            if (state->large_icon) DestroyIcon(state->large_icon);
            if (state->small_icon) DestroyIcon(state->small_icon);
            if (state->created) delete state;
            return DefWindowProcW(window, message, wparam, lparam);
        }
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

void register_class(const std::wstring& class_name) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    // Repaints the whole client area when its size changes, so the notice wraps to the new width.
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = class_name.c_str();
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("cannot register the window class: " +
                                 hresult_text(HRESULT_FROM_WIN32(GetLastError())));
}

}  // namespace

HWND create_main_window(const WindowConfig& config, const std::string& class_name, WindowEvents events) {
    const std::wstring wide_class = utf16_from_utf8(class_name);
    register_class(wide_class);
    auto state = std::make_unique<WindowState>(WindowState{config, std::move(events), nullptr, nullptr, {}, false});
    HWND window = CreateWindowExW(ex_style_for(config), wide_class.c_str(), utf16_from_utf8(config.title).c_str(),
                                  style_for(config), CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), state.get());
    if (!window)
        throw std::runtime_error("cannot create the window: " + hresult_text(HRESULT_FROM_WIN32(GetLastError())));
    state->created = true;
    WindowState& kept = *state.release();  // the window owns it now; WM_NCDESTROY frees it
    set_icons(window, kept, dpi_of(window));
    // Sizing can send WM_SIZE and WM_MOVE, so the resized and moved handlers may run before the
    // window is returned.
    place(window, config);
    return window;
}

void set_window_notice(HWND window, const std::wstring& text) {
    if (WindowState* state = state_of(window)) state->notice = text;
    // TRUE erases the background, so the old text does not show through the new.
    InvalidateRect(window, nullptr, TRUE);
}

void show_main_window(HWND window, const WindowConfig& config) {
    if (!config.visible) return;
    // SW_SHOWDEFAULT follows the show state the program was started with.
    ShowWindow(window, config.maximized ? SW_SHOWMAXIMIZED : SW_SHOWDEFAULT);
    UpdateWindow(window);
    if (config.focused) SetForegroundWindow(window);
}

}  // namespace ovelo::win
