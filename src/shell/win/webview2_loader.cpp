/*
 * Finds the running executable's folder, loads the WebView2 loader library by full path from
 * there, resolves two exports and asks one of them for the installed runtime's version. Each step
 * depends on the one before, and the first failure ends the sequence with a description instead of
 * a loader. Once the library is loaded, every failing exit frees it again.
 */
#include "shell/win/webview2_loader.hpp"

#include <string_view>

#include "host/utf16_win.hpp"
#include "shell/win/com_text.hpp"

namespace ovelo::win {
namespace {

// The folder of the running executable, without a trailing separator.
std::wstring executable_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // On truncation the call returns the full buffer size, so only a smaller length means the
        // path fitted: 260 of 260 grows the buffer to 520 and retries.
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
Function loader_export(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

LoaderOutcome load_webview2() {
    const std::wstring folder = executable_folder();
    const std::wstring path = folder + L"\\" + k_loader_file_name;
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module)
        return {std::nullopt,
                "cannot load " + utf8_or_placeholder(path) + ": " + hresult_text(HRESULT_FROM_WIN32(GetLastError()))};

    auto create = loader_export<CreateEnvironmentFunction>(module, create_environment_export);
    auto version_of = loader_export<BrowserVersionFunction>(module, browser_version_export);
    // Both pointers are checked before either is called, since a missing export comes back as
    // null.
    if (!create || !version_of) {
        FreeLibrary(module);
        return {std::nullopt, utf8_or_placeholder(path) + " does not export " + create_environment_export + " and " +
                                  browser_version_export};
    }

    LPWSTR version = nullptr;
    // The null folder asks for an installed runtime rather than one at a given path.
    const HRESULT found = version_of(nullptr, &version);
    const auto version_text = take_co_task_text(version);
    if (FAILED(found) || !version_text || version_text->empty()) {
        FreeLibrary(module);
        return {std::nullopt, "no WebView2 Runtime is installed: " +
                                  (FAILED(found) ? hresult_text(found) : std::string("it reports no version"))};
    }
    // The module stays loaded on success because create points into it.
    return {WebView2Loader{module, create, *version_text}, {}};
}

}  // namespace ovelo::win
