// The notices of a web view that cannot be had: task dialogs titled "Error" with the system's error icon and
// one OK button (the missing runtime's with a link to its download page); Escape closes them too.
#pragma once

#include <windows.h>

namespace ovelo::win {

inline constexpr wchar_t k_runtime_download_page[] = L"https://developer.microsoft.com/microsoft-edge/webview2/";

// Shows the notice and returns once the user has closed it. owner may be null.
void show_runtime_missing_notice(HWND owner);

// What the window says once its web view kept failing and is not made again.
inline constexpr wchar_t k_view_failed_text[] =
    L"The page stopped working and could not be started again.\n\nClose Ovelo and open it again.";

// The same kind of task dialog with text; returns once the user has closed it.
void show_error_notice(HWND owner, const wchar_t* text);

}  // namespace ovelo::win
