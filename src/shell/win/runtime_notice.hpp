// The notice for a missing web view runtime: a task dialog titled "Error" with the system's error icon, one
// OK button and a link to the runtime's download page; Escape closes it too.
#pragma once

#include <windows.h>

namespace ovelo::win {

inline constexpr wchar_t k_runtime_download_page[] = L"https://developer.microsoft.com/microsoft-edge/webview2/";

// Shows the notice and returns once the user has closed it. owner may be null.
void show_runtime_missing_notice(HWND owner);

}  // namespace ovelo::win
