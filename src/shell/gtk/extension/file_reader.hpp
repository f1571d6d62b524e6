// The reader the bridge takes for read_pdf: a function in the app page's main frame that asks the window's side
// for the file and resolves with an ArrayBuffer over the memory the file was read into: no copy is made on the way.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace ovelo::gtk::reader {

// Defines the reader as the global `name` of context (not enumerable, not writable, deletable, so that the
// bridge can take it away from the page's own scripts), asking through page.
void place_file_reader(JSCContext* context, WebKitWebPage* page, const char* name);

}  // namespace ovelo::gtk::reader
