/*
 * Finds a way to create WebView2 environments and wraps it in a WebView2Loader, or returns text
 * saying why there is none. load_webview2 chooses between two routes: through_loader_dll uses the
 * loader DLL's exports, while through_engine tries the installed runtime folders in turn. Both
 * load a module, look up its entry point and free the module again if it cannot be used. On
 * success the module stays loaded, because the WebView2Loader keeps a function pointer into it
 * that create_environment calls later.
 */
#include "shell/win/webview2_loader.hpp"

#include <string_view>
#include <vector>

#include "host/utf16_win.hpp"
#include "shell/win/com_text.hpp"
#include "shell/win/runtime_folder.hpp"

namespace ovelo::win {
namespace {

// The folder of the running executable, without a trailing separator.
std::wstring executable_folder() {
    // A truncated result returns the full buffer size, a complete one a length without the
    // terminator. So a 300-character path first returns 260, the buffer grows to 520, and the
    // second call returns 300, to which the string is trimmed.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // truncated: try again with more room
    }
    const auto separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

std::string utf8_or_placeholder(std::wstring_view text) { return utf8_from_utf16(text).value_or("(a folder)"); }

template <typename Function>
Function module_export(HMODULE module, const char* name) {
    // A missing export comes back as a null Function, which callers must test before calling. The
    // step through void* avoids compiler warnings about casting between unlike function types.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A directory with the wanted name does not count as the file, nor does a path whose attributes
// cannot be read.
bool file_exists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

LoaderOutcome through_loader_dll(const std::wstring& path) {
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module)
        return {std::nullopt,
                "cannot load " + utf8_or_placeholder(path) + ": " + hresult_text(HRESULT_FROM_WIN32(GetLastError()))};

    auto create = module_export<CreateEnvironmentFunction>(module, create_environment_export);
    auto version_of = module_export<BrowserVersionFunction>(module, browser_version_export);
    if (!create || !version_of) {
        FreeLibrary(module);
        return {std::nullopt, utf8_or_placeholder(path) + " does not export " + create_environment_export + " and " +
                                  browser_version_export};
    }

    // The null folder asks for the installed runtime, the same one create_environment later gets
    // by passing null. The returned string is taken over before the result is checked, so the
    // early return below has nothing left to release.
    LPWSTR version = nullptr;
    const HRESULT found = version_of(nullptr, &version);
    const auto version_text = take_co_task_text(version);
    if (FAILED(found) || !version_text || version_text->empty()) {
        FreeLibrary(module);
        return {std::nullopt, "no WebView2 Runtime is installed: " +
                                  (FAILED(found) ? hresult_text(found) : std::string("it reports no version"))};
    }
    return {WebView2Loader::from_loader(module, create, *version_text), {}};
}

// The engine of the first runtime folder that has a usable one.
LoaderOutcome through_engine() {
    // Collects the reason for each folder that is skipped, so that a final failure can list them
    // all; a later success discards them.
    std::vector<std::string> passed_over;
    for (const RuntimeFolder& found : runtime_folders(passed_over)) {
        const std::wstring engine = found.folder + engine_relative_path;
        // Its own folder first for what it loads in turn.
        HMODULE module = LoadLibraryExW(engine.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!module) {
            passed_over.push_back("cannot load " + utf8_or_placeholder(engine) + ": " +
                                  hresult_text(HRESULT_FROM_WIN32(GetLastError())));
            continue;
        }
        auto create = module_export<EngineCreateEnvironmentFunction>(module, engine_create_environment_export);
        if (!create) {
            FreeLibrary(module);
            passed_over.push_back(utf8_or_placeholder(engine) + " does not export " + engine_create_environment_export);
            continue;
        }
        const auto separator = found.folder.find_last_of(L"\\/");
        const std::wstring version =
            separator == std::wstring::npos ? found.folder : found.folder.substr(separator + 1);
        return {WebView2Loader::from_engine(module, create, found.runtime_type, utf8_or_placeholder(version)), {}};
    }
    std::string failure = "no WebView2 Runtime is installed";
    // Reasons "a" and "b" give "no WebView2 Runtime is installed: a; b"; with no reasons the
    // sentence stands alone.
    for (std::size_t i = 0; i < passed_over.size(); ++i) failure += (i == 0 ? ": " : "; ") + passed_over[i];
    return {std::nullopt, failure};
}

}  // namespace

// Sets create_ and leaves engine_create_ null; from_engine does the reverse. create_environment
// and through_loader tell the two routes apart by create_ alone, so a loader must come from one of
// these two functions with a non-null pointer.
WebView2Loader WebView2Loader::from_loader(HMODULE module, CreateEnvironmentFunction create, std::string version) {
    WebView2Loader loader;
    loader.module_ = module;
    loader.create_ = create;
    loader.runtime_version_ = std::move(version);
    return loader;
}

WebView2Loader WebView2Loader::from_engine(HMODULE module, EngineCreateEnvironmentFunction create, int runtime_type,
                                           std::string version) {
    WebView2Loader loader;
    loader.module_ = module;
    loader.engine_create_ = create;
    loader.runtime_type_ = runtime_type;
    loader.runtime_version_ = std::move(version);
    return loader;
}

HRESULT WebView2Loader::create_environment(PCWSTR user_data_folder,
                                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const {
    if (create_) return create_(nullptr, user_data_folder, nullptr, handler);
    // The engine's own check for a browser process already serving this profile stays on, as the loader has it.
    return engine_create_(true, runtime_type_, user_data_folder, nullptr, handler);
}

LoaderOutcome load_webview2() {
    const std::wstring beside = executable_folder() + L"\\" + k_loader_file_name;
    // Once the file exists its outcome is final: a loader DLL that fails to load or finds no
    // runtime is reported, and the engine route is not tried.
    if (file_exists(beside)) return through_loader_dll(beside);
    return through_engine();
}

}  // namespace ovelo::win
