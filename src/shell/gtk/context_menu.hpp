// The web view's own context menu, cut down to what cannot drop the document: copying and selecting (and, in
// a text field such as the password's, cutting and pasting). Back, Forward, Stop, Reload and the rest go: a
// reload brings the empty page back and loses the open document.
#pragma once

#include <webkit2/webkit2.h>

namespace ovelo::gtk {

// Whether the default menu's item for this action stays.
bool keeps_menu_action(WebKitContextMenuAction action);

// The web view's "context-menu" handler: removes every other item, and shows no menu when none is left.
gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit,
                         gpointer data);

}  // namespace ovelo::gtk
