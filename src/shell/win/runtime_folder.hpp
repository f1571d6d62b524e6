// Finding the installed WebView2 Runtime without its loader: the runtime's folder from the registry (or a
// fixed-version folder named by the environment) and the build its folder name carries.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovelo::win {

// The runtime's build from its folder, whose last component is its version ("120.0.2210.91" is build 2210);
// none when that component is not a version.
std::optional<unsigned> runtime_build(std::wstring_view folder);

struct RuntimeFolder {
    std::wstring folder;
    int runtime_type = 0;
};

// The folders to try, best first: WEBVIEW2_BROWSER_EXECUTABLE_FOLDER (a fixed-version runtime) when it is
// set, then the stable channel's EBWebView value under HKEY_LOCAL_MACHINE and then HKEY_CURRENT_USER, each
// read from the 32-bit view, where the runtime's updater writes it, and kept only when its build is new enough.
// Why each other place was passed over is added to passed_over.
std::vector<RuntimeFolder> runtime_folders(std::vector<std::string>& passed_over);

}  // namespace ovelo::win
