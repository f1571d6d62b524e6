// The web view's own context menu, cut down to what cannot drop the document: copying and selecting (and,
// in a text field such as the password's, cutting and pasting). Back, Reload, Save as, Print and the rest go.
#pragma once

#include <string_view>

#include "shell/win/webview2.hpp"

namespace ovelo::win {

// Whether the default menu's item of this name stays (the names the web view gives its items).
bool keeps_menu_item(std::wstring_view name);

// Removes every other item from the menu the event is about to show. UI thread.
void filter_context_menu(ICoreWebView2ContextMenuRequestedEventArgs* args);

}  // namespace ovelo::win
