// Where the web view's environment comes from: WebView2Loader.dll when it sits beside the executable (the
// builder put it there, and no other copy on the system is ever picked up in its place), otherwise the
// installed runtime's engine, found the way the loader finds it, so the executable needs nothing beside it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "shell/win/webview2.hpp"

namespace ovelo::win {

inline constexpr wchar_t k_loader_file_name[] = L"WebView2Loader.dll";

// The oldest runtime build the shell runs on: the interfaces it asks for (the third version number).
inline constexpr unsigned k_minimum_runtime_build = 1185;

class WebView2Loader {
public:
    static WebView2Loader from_loader(HMODULE module, CreateEnvironmentFunction create, std::string version);
    static WebView2Loader from_engine(HMODULE module, EngineCreateEnvironmentFunction create, int runtime_type,
                                      std::string version);

    // UI thread: starts making an environment with its profile in user_data_folder; handler follows.
    HRESULT create_environment(PCWSTR user_data_folder,
                               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const;

    const std::string& runtime_version() const { return runtime_version_; }
    bool through_loader() const { return create_ != nullptr; }

private:
    HMODULE module_ = nullptr;  // kept loaded for the life of the process
    CreateEnvironmentFunction create_ = nullptr;
    EngineCreateEnvironmentFunction engine_create_ = nullptr;
    int runtime_type_ = k_runtime_installed;
    std::string runtime_version_;
};

// The way to make environments when one is there; otherwise the failure's description (a loader without the
// exports it needs, no runtime, a runtime too old, an engine without its export).
struct LoaderOutcome {
    std::optional<WebView2Loader> loader;
    std::string failure;
};

LoaderOutcome load_webview2();

}  // namespace ovelo::win
