/*
 * Trims a menu in place: each item's name is looked up in a short list and the item is removed
 * when it is not there, so unknown names go by default.
 */
#include "shell/win/context_menu.hpp"

#include <wrl/client.h>

#include <array>
#include <memory>

namespace ovelo::win {

// Names are compared exactly, case included: "selectAll" stays, "SelectAll" goes.
bool keeps_menu_item(std::wstring_view name) {
    static constexpr std::array<std::wstring_view, 4> k_kept{L"copy", L"selectAll", L"cut", L"paste"};
    for (const auto kept : k_kept)
        if (name == kept) return true;
    return false;
}

void filter_context_menu(ICoreWebView2ContextMenuRequestedEventArgs* args) {
    Microsoft::WRL::ComPtr<ICoreWebView2ContextMenuItemCollection> items;
    if (FAILED(args->get_MenuItems(&items)) || !items) return;
    UINT32 count = 0;
    if (FAILED(items->get_Count(&count))) return;
    // From the end, so removing one leaves the indices still to visit as they were.
    for (UINT32 index = count; index-- > 0;) {
        Microsoft::WRL::ComPtr<ICoreWebView2ContextMenuItem> item;
        LPWSTR raw_name = nullptr;
        if (FAILED(items->GetValueAtIndex(index, &item)) || !item || FAILED(item->get_Name(&raw_name))) continue;
        const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> name(raw_name, CoTaskMemFree);
        // An item whose name comes back null is looked up as an empty one, matches nothing and is
        // removed.
        if (!keeps_menu_item(name ? std::wstring_view(name.get()) : std::wstring_view()))
            items->RemoveValueAtIndex(index);
    }
}

}  // namespace ovelo::win
