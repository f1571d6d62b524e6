// read_pdf calls that the web process's extension makes for the app page: the caller is checked as the command
// bridge checks its callers, and each is answered from a pool task with the file the host opened, its bytes, or
// the error text, exactly as read_pdf would answer it.
#pragma once

#include <webkit2/webkit2.h>

#include "host/config.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace ovelo::gtk {

// Answers the extension's read_pdf messages from view. shell and config must outlive the view.
void answer_file_reads(WebKitWebView* view, GtkShell& shell, const Config& config);

}  // namespace ovelo::gtk
