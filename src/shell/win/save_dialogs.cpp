/*
 * Asks the user where to save and whether to replace a file. show_save_dialog sets up the system's
 * dialog, shows it and turns the chosen item into a path or a URI through choice_of; ask_replace
 * builds a task dialog and answers yes or no. COM failures become exceptions in check, while a
 * cancelled dialog is an ordinary answer. COM must already be initialized on the calling thread.
 */
#include "shell/win/save_dialogs.hpp"

#include <commctrl.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <stdexcept>

#include "host/pdf_path.hpp"
#include "host/utf16_win.hpp"
#include "shell/win/com_text.hpp"

namespace ovelo::win {
namespace {

using Microsoft::WRL::ComPtr;

// Shares one number range with the common buttons, as TaskDialogIndirect reports both kinds in the
// same variable, so it must differ from IDCANCEL (2).
constexpr int k_replace_button = 100;

void check(HRESULT hr, const char* what) {
    if (FAILED(hr)) throw std::runtime_error(std::string(what) + ": " + hresult_text(hr));
}

// "*.pdf" for {"pdf"}; several extensions are joined with ";". Windows matches names without regard to case.
std::wstring pattern_of(const FileFilter& filter) {
    std::wstring pattern;
    for (const auto& extension : filter.extensions) {
        if (!pattern.empty()) pattern += L';';
        pattern += L"*." + utf16_from_utf8(extension);
    }
    return pattern;
}

DialogChoice choice_of(IShellItem* item) {
    LPWSTR text = nullptr;
    // The file-system path comes first. An item that has none fails this call without an exception
    // and is asked for its URL instead; only when that fails too does check throw.
    if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &text))) {
        if (auto path = take_co_task_text(text)) return {DialogChoice::Kind::Path, std::move(*path)};
        throw std::runtime_error("the chosen path is not valid text");
    }
    check(item->GetDisplayName(SIGDN_URL, &text), "cannot read the chosen location");
    if (auto uri = take_co_task_text(text)) return {DialogChoice::Kind::Uri, std::move(*uri)};
    throw std::runtime_error("the chosen location is not valid text");
}

std::wstring title_of(HWND window) {
    std::wstring title(256, L'\0');
    const int length = window ? GetWindowTextW(window, title.data(), static_cast<int>(title.size())) : 0;
    // The returned length leaves out the terminator, so this cuts the padding off: a title of 5
    // characters shrinks the string from 256 to 5. A longer title is cut at 255. No window, or one
    // without a title, gives an empty string.
    title.resize(static_cast<std::size_t>(length));
    return title;
}

}  // namespace

DialogChoice show_save_dialog(HWND owner, const std::string& suggested_name, const std::vector<FileFilter>& filters) {
    ComPtr<IFileSaveDialog> dialog;
    check(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)),
          "cannot create the save dialog");
    FILEOPENDIALOGOPTIONS options = 0;
    check(dialog->GetOptions(&options), "cannot read the save dialog's options");
    // Added to the options the dialog came with, so its defaults stay in force.
    check(dialog->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM),
          "cannot set the save dialog's options");

    std::vector<std::wstring> labels;
    std::vector<std::wstring> patterns;
    for (const auto& filter : filters) {
        labels.push_back(utf16_from_utf8(filter.label));
        patterns.push_back(pattern_of(filter));
    }
    std::vector<COMDLG_FILTERSPEC> specs;
    // Built only once both vectors are complete. The specs point into the strings, and a vector
    // that grows can move a short string's characters to a new address.
    for (std::size_t i = 0; i < filters.size(); ++i) specs.push_back({labels[i].c_str(), patterns[i].c_str()});
    if (!specs.empty())
        check(dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data()), "cannot set the file types");
    check(dialog->SetFileName(utf16_from_utf8(suggested_name).c_str()), "cannot suggest the file name");

    const HRESULT shown = dialog->Show(owner);
    // Closing the dialog without a choice comes back as a failure code, so it has to be caught
    // before check would turn it into an exception.
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return {};
    check(shown, "cannot show the save dialog");
    ComPtr<IShellItem> item;
    check(dialog->GetResult(&item), "cannot read the save dialog's answer");
    return choice_of(item.Get());
}

bool ask_replace(HWND owner, const std::string& path) {
    // Shows just the file's name, or the whole path when file_name finds none in it.
    const std::wstring name = utf16_from_utf8(file_name(path).value_or(path));
    const std::wstring question = L"A file named \u201c" + name + L"\u201d already exists. Replace it?";
    const std::wstring title = title_of(owner);
    const TASKDIALOG_BUTTON buttons[] = {{k_replace_button, L"Replace"}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pButtons = buttons;
    config.cButtons = 1;
    // Enter presses the default button, so a hasty key press keeps the existing file.
    config.nDefaultButton = IDCANCEL;
    // With a null title the dialog shows the executable's name.
    config.pszWindowTitle = title.empty() ? nullptr : title.c_str();
    config.pszMainIcon = TD_WARNING_ICON;
    config.pszMainInstruction = question.c_str();
    config.pszContent = L"Replacing it overwrites its contents.";
    int pressed = IDCANCEL;
    check(TaskDialogIndirect(&config, &pressed, nullptr, nullptr), "cannot ask whether to replace the file");
    return pressed == k_replace_button;
}

}  // namespace ovelo::win
