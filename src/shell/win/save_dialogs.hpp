// The dialogs a save asks the user on the UI thread. Each is modal to its owner and returns once answered;
// the window's messages keep flowing in the dialog's own loop meanwhile.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host/shell.hpp"

namespace ovelo::win {

// The system's save dialog (IFileSaveDialog) with the suggested name and the filters, the dialog's own
// question before replacing an existing file, and file-system paths only. Throws std::runtime_error when it
// cannot be shown.
DialogChoice show_save_dialog(HWND owner, const std::string& suggested_name, const std::vector<FileFilter>& filters);

// Asks whether to replace the existing file at path (Replace / Cancel); true means replace.
bool ask_replace(HWND owner, const std::string& path);

}  // namespace ovelo::win
