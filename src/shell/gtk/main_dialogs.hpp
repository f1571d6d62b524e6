// The native dialogs the host asks for, shown without blocking the main loop.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "shell/gtk/wait_for_main.hpp"
#include "host/shell.hpp"

namespace ovelo::gtk {

// A GtkFileChooserNative in save mode with the suggested name and the filters; nothing else is set.
void show_save_dialog(GtkWindow* parent, const std::string& suggested_name, const std::vector<FileFilter>& filters,
                      Deliver<DialogChoice> deliver);

// Asks whether to replace the existing file at path (Cancel / Replace); true means replace.
void show_replace_question(GtkWindow* parent, const std::string& path, Deliver<bool> deliver);

// "*.pdf" matching any letter case: "*.[pP][dD][fF]".
std::string case_insensitive_pattern(const std::string& extension);

}  // namespace ovelo::gtk
