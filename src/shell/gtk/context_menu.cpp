/*
 * Filters the web view's default context menu in place, just before it is shown. The handler first
 * removes the items whose action is not on a fixed list, then clears up the separators this leaves
 * behind, and tells WebKit to show nothing if the menu ends up empty.
 */
#include "shell/gtk/context_menu.hpp"

#include <array>

namespace ovelo::gtk {
namespace {

bool is_separator(WebKitContextMenuItem* item) { return webkit_context_menu_item_is_separator(item); }

// Separators left at either end or next to each other once items have gone.
void drop_stray_separators(WebKitContextMenu* menu) {
    WebKitContextMenuItem* previous = nullptr;
    for (guint index = 0; index < webkit_context_menu_get_n_items(menu);) {
        WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, index);
        // With no previous item the separator would lead the menu. The index stays put after a
        // removal, since the next item moves into this place.
        if (is_separator(item) && (!previous || is_separator(previous))) {
            webkit_context_menu_remove(menu, item);
            continue;
        }
        previous = item;
        ++index;
    }
    const guint count = webkit_context_menu_get_n_items(menu);
    if (count > 0) {
        WebKitContextMenuItem* last = webkit_context_menu_get_item_at_position(menu, count - 1);
        // One check is enough, as the loop has already reduced each run of separators to one.
        if (is_separator(last)) webkit_context_menu_remove(menu, last);
    }
}

}  // namespace

bool keeps_menu_action(WebKitContextMenuAction action) {
    // A list of what stays, so an action not named here is dropped by default.
    static constexpr std::array k_kept{
        WEBKIT_CONTEXT_MENU_ACTION_COPY,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
        WEBKIT_CONTEXT_MENU_ACTION_CUT,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE,
        WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
        WEBKIT_CONTEXT_MENU_ACTION_DELETE,
        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT,  // only offered where the developer tools are on
    };
    for (const auto kept : k_kept)
        if (action == kept) return true;
    return false;
}

gboolean on_context_menu(WebKitWebView* /*view*/, WebKitContextMenu* menu, GdkEvent* /*event*/,
                         WebKitHitTestResult* /*hit*/, gpointer /*data*/) {
    // Going from the end, a removal does not shift the positions still to be visited. The test
    // comes before the decrement, so an empty menu ends the unsigned loop at once.
    for (guint index = webkit_context_menu_get_n_items(menu); index-- > 0;) {
        WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, index);
        if (!is_separator(item) && !keeps_menu_action(webkit_context_menu_item_get_stock_action(item)))
            webkit_context_menu_remove(menu, item);
    }
    drop_stray_separators(menu);
    return webkit_context_menu_get_n_items(menu) == 0;  // TRUE: nothing to show
}

}  // namespace ovelo::gtk
