/*
 * Joins the identifier to the user's local application data folder; the joined folder itself is
 * not created here.
 */
#include "shell/win/profile_folder.hpp"

#include <windows.h>
#include <shlobj.h>

#include <stdexcept>

#include "host/utf16_win.hpp"
#include "shell/win/com_text.hpp"

namespace ovelo::win {

std::wstring profile_folder(const std::string& identifier) {
    PWSTR local = nullptr;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local);
    std::wstring folder = SUCCEEDED(found) ? std::wstring(local) : std::wstring();
    // The buffer is the caller's to free, after a failure too; a found path was copied above.
    CoTaskMemFree(local);
    if (FAILED(found))
        throw std::runtime_error("cannot find the local application data folder: " + hresult_text(found));
    return folder + L"\\" + utf16_from_utf8(identifier);
}

}  // namespace ovelo::win
