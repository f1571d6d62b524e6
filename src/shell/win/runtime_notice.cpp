/*
 * Builds a task dialog from a text and blocks in it until it is dismissed. The dialog reports back
 * through one callback, which hooks the Escape handling in at creation and passes clicked links to
 * the system. The missing-runtime notice is the same dialog with a fixed text.
 */
#include "shell/win/runtime_notice.hpp"

#include <commctrl.h>

#include <cstdio>
#include <string>

#include "host/utf16_win.hpp"
#include "shell/win/com_text.hpp"
#include "shell/win/open_outside.hpp"

namespace ovelo::win {
namespace {

std::wstring notice_text() {
    // The first piece must be a std::wstring: two wide literals or arrays cannot be joined with +.
    return std::wstring(L"Could not find the WebView2 Runtime.\n\n") +
           L"Make sure it is installed, or download it from <a href=\"" + k_runtime_download_page + L"\">" +
           k_runtime_download_page + L"</a>.\n\n" +
           L"You may have it installed on another user account, but it is not available for this one.";
}

// Escape (IDCANCEL) closes the notice as OK does. Windows' task dialog does so for the cancellation flag by
// itself; others (Wine's) ignore a cancel without a Cancel button, which would leave only the mouse.
LRESULT CALLBACK escape_closes(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id, DWORD_PTR) {
    if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) {
        SendMessageW(dialog, TDM_CLICK_BUTTON, IDOK, 0);
        return 0;
    }
    // The message still goes down the chain below after the hook is removed.
    if (message == WM_NCDESTROY) RemoveWindowSubclass(dialog, escape_closes, id);
    return DefSubclassProc(dialog, message, wparam, lparam);
}

HRESULT CALLBACK on_notice_event(HWND dialog, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
    if (notification == TDN_CREATED) SetWindowSubclass(dialog, escape_closes, 1, 0);
    if (notification == TDN_HYPERLINK_CLICKED) {
        // The link's href arrives as UTF-16 in lparam; one that does not convert opens nothing.
        if (const auto href = utf8_from_utf16(reinterpret_cast<LPCWSTR>(lparam))) open_outside(*href);
    }
    // S_OK also lets a button click close the dialog; S_FALSE there would keep it open.
    return S_OK;
}

}  // namespace

void show_error_notice(HWND owner, const wchar_t* text) {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    // With hyperlinks enabled, anchor tags in any caller's text become links.
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = L"Error";
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = text;
    config.pfCallback = on_notice_event;
    const HRESULT shown = TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
    if (FAILED(shown)) std::fprintf(stderr, "cannot show the notice: %s\n", hresult_text(shown).c_str());
}

// The temporary string outlives the dialog, since the call returns only after it closes.
void show_runtime_missing_notice(HWND owner) { show_error_notice(owner, notice_text().c_str()); }

}  // namespace ovelo::win
