// WebView2Loader.dll, loaded at run time from the executable's own folder: the builder puts it there, and
// no other copy on the system is ever picked up in its place.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "shell/win/webview2.hpp"

namespace ovelo::win {

inline constexpr wchar_t k_loader_file_name[] = L"WebView2Loader.dll";

struct WebView2Loader {
    HMODULE module = nullptr;  // kept loaded for the life of the process
    CreateEnvironmentFunction create_environment = nullptr;
    std::string runtime_version;
};

// The loader when it is there, exports what the shell calls and finds an installed runtime; otherwise the
// failure's description (no loader, a loader without those exports, no runtime).
struct LoaderOutcome {
    std::optional<WebView2Loader> loader;
    std::string failure;
};

LoaderOutcome load_webview2();

}  // namespace ovelo::win
