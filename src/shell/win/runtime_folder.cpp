/*
 * Collects the folders a web view runtime may be loaded from: first the one named by the
 * environment, then those the registry names for the machine and for the user. A registry folder
 * counts only when its last path part is a version with a new enough build. A hive that yields no
 * usable folder leaves a line in passed_over. Nothing here checks that a folder exists on disk.
 */
#include "shell/win/runtime_folder.hpp"

#include <windows.h>

#include <charconv>

#include "host/utf16_win.hpp"
#include "shell/win/webview2.hpp"
#include "shell/win/webview2_loader.hpp"

namespace ovelo::win {
namespace {

constexpr wchar_t k_client_state_key[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t k_folder_value[] = L"EBWebView";
constexpr wchar_t k_fixed_folder_variable[] = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

std::wstring without_trailing_separators(std::wstring folder) {
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder;
}

std::optional<std::wstring> environment_variable(const wchar_t* name) {
    // The first call counts the closing NUL, the second does not: a value of 5 characters gives
    // size 6, then length 5, and resize drops the spare one. A length of size or more means the
    // variable grew between the calls.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size <= 1) return std::nullopt;  // unset or empty
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    if (length == 0 || length >= size) return std::nullopt;
    value.resize(length);
    return value;
}

std::optional<std::wstring> registry_folder(HKEY hive) {
    HKEY key = nullptr;
    // Reads the 32-bit view of the registry, whatever the program's own width.
    if (RegOpenKeyExW(hive, k_client_state_key, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::wstring> folder;
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, k_folder_value, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && bytes >= sizeof(wchar_t)) {
        std::wstring value(bytes / sizeof(wchar_t), L'\0');
        // A value that grew since its size was read fails here and leaves no folder.
        if (RegQueryValueExW(key, k_folder_value, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) ==
            ERROR_SUCCESS) {
            value.resize(wcsnlen(value.data(), bytes / sizeof(wchar_t)));  // stored with or without its NUL
            // A trailing separator would leave runtime_build an empty last part and so no version.
            if (!value.empty()) folder = without_trailing_separators(std::move(value));
        }
    }
    RegCloseKey(key);
    return folder;
}

std::string described(std::wstring_view folder) { return utf8_from_utf16(folder).value_or("(a folder)"); }

}  // namespace

// A folder ending in \120.0.2210.91 gives 2210. The endings 120.0.2210 and 120.0.2210.91x, or a
// number too large for unsigned, give nothing.
std::optional<unsigned> runtime_build(std::wstring_view folder) {
    const auto separator = folder.find_last_of(L"\\/");
    const std::wstring_view name = separator == std::wstring_view::npos ? folder : folder.substr(separator + 1);
    // Four numbers joined by dots, nothing else.
    unsigned numbers[4] = {};
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at >= name.size() || name[at] != L'.') return std::nullopt;
            ++at;
        }
        std::string digits;
        while (at < name.size() && name[at] >= L'0' && name[at] <= L'9') digits += static_cast<char>(name[at++]);
        if (digits.empty() ||
            std::from_chars(digits.data(), digits.data() + digits.size(), numbers[i]).ec != std::errc())
            return std::nullopt;
    }
    if (at != name.size()) return std::nullopt;
    return numbers[2];
}

std::vector<RuntimeFolder> runtime_folders(std::vector<std::string>& passed_over) {
    std::vector<RuntimeFolder> folders;
    // The environment's folder is taken without a build check and stays ahead of the installed
    // ones.
    if (auto fixed = environment_variable(k_fixed_folder_variable))
        folders.push_back({without_trailing_separators(std::move(*fixed)), k_runtime_fixed_folder});
    const struct {
        HKEY hive;
        const char* name;
    } hives[] = {{HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"}, {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"}};
    for (const auto& [hive, name] : hives) {
        auto folder = registry_folder(hive);
        if (!folder) {
            passed_over.push_back(std::string("no runtime folder under ") + name);
            continue;
        }
        const auto build = runtime_build(*folder);
        // A missing version is tested first, so *build is read only when there is one.
        if (!build || *build < k_minimum_runtime_build) {
            passed_over.push_back("the runtime in " + described(*folder) + " is older than build " +
                                  std::to_string(k_minimum_runtime_build) + " or has no version");
            continue;
        }
        folders.push_back({std::move(*folder), k_runtime_installed});
    }
    return folders;
}

}  // namespace ovelo::win
