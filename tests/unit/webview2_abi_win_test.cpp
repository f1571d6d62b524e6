// Our WebView2 declarations against the published interfaces: every declared method in its vtable slot and every
// IID as published, so a reordered or mistyped declaration fails here and not in a user's web view. The table
// below is checked against the SDK facts beside the checkout too, when they are there.
#include "shell/win/webview2.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace ovelo {
namespace {

// One row of the expected side of these tests. Slots are not stored but computed from the chain of
// bases and the position in methods. Adding an interface takes a row in the table, one
// OVELO_DECLARED for each of its own methods and, if the row gives an IID, one OVELO_IID; the
// count checks fail when one of these is left out. The views point at string literals, so they
// stay valid for the whole run.
struct InterfaceFacts {
    // Spelled exactly like the C++ type, because the declared side gets its name by stringizing
    // that type and the two are matched as text.
    std::string_view name;
    // first_own_slot follows these names upwards and stops at IUnknown, so the chain has to reach
    // IUnknown without a loop.
    std::string_view base;
    // Lower case, with hyphens and without braces: the form iid_text produces, since IIDs are
    // compared as text. A row that leaves it out is not counted by the IID test and has no
    // OVELO_IID row either.
    std::string_view iid;
    // The index of a name is part of the expected slot, so swapping two names here moves both
    // expectations. Inherited methods are not repeated, because first_own_slot already counts them
    // through the base.
    std::vector<std::string_view> methods;  // own methods, in vtable order after the base's
};

// The published interfaces the shell uses.
const std::vector<InterfaceFacts> k_interfaces = {
    {"ICoreWebView2",
     "IUnknown",
     "76eceacb-0462-4d94-ac83-423a6793775e",
     {"get_Settings",
      "get_Source",
      "Navigate",
      "NavigateToString",
      "add_NavigationStarting",
      "remove_NavigationStarting",
      "add_ContentLoading",
      "remove_ContentLoading",
      "add_SourceChanged",
      "remove_SourceChanged",
      "add_HistoryChanged",
      "remove_HistoryChanged",
      "add_NavigationCompleted",
      "remove_NavigationCompleted",
      "add_FrameNavigationStarting",
      "remove_FrameNavigationStarting",
      "add_FrameNavigationCompleted",
      "remove_FrameNavigationCompleted",
      "add_ScriptDialogOpening",
      "remove_ScriptDialogOpening",
      "add_PermissionRequested",
      "remove_PermissionRequested",
      "add_ProcessFailed",
      "remove_ProcessFailed",
      "AddScriptToExecuteOnDocumentCreated",
      "RemoveScriptToExecuteOnDocumentCreated",
      "ExecuteScript",
      "CapturePreview",
      "Reload",
      "PostWebMessageAsJson",
      "PostWebMessageAsString",
      "add_WebMessageReceived",
      "remove_WebMessageReceived",
      "CallDevToolsProtocolMethod",
      "get_BrowserProcessId",
      "get_CanGoBack",
      "get_CanGoForward",
      "GoBack",
      "GoForward",
      "GetDevToolsProtocolEventReceiver",
      "Stop",
      "add_NewWindowRequested",
      "remove_NewWindowRequested",
      "add_DocumentTitleChanged",
      "remove_DocumentTitleChanged",
      "get_DocumentTitle",
      "AddHostObjectToScript",
      "RemoveHostObjectFromScript",
      "OpenDevToolsWindow",
      "add_ContainsFullScreenElementChanged",
      "remove_ContainsFullScreenElementChanged",
      "get_ContainsFullScreenElement",
      "add_WebResourceRequested",
      "remove_WebResourceRequested",
      "AddWebResourceRequestedFilter",
      "RemoveWebResourceRequestedFilter",
      "add_WindowCloseRequested",
      "remove_WindowCloseRequested"}},
    {"ICoreWebView2_2",
     "ICoreWebView2",
     "9e8f0cf8-e670-4b5e-b2bc-73e061e3184c",
     {"add_WebResourceResponseReceived", "remove_WebResourceResponseReceived", "NavigateWithWebResourceRequest",
      "add_DOMContentLoaded", "remove_DOMContentLoaded", "get_CookieManager", "get_Environment"}},
    {"ICoreWebView2_3",
     "ICoreWebView2_2",
     "a0d6df20-3b92-416d-aa0c-437a9c727857",
     {"TrySuspend", "Resume", "get_IsSuspended", "SetVirtualHostNameToFolderMapping",
      "ClearVirtualHostNameToFolderMapping"}},
    {"ICoreWebView2Controller",
     "IUnknown",
     "4d00c0d1-9434-4eb6-8078-8697a560334f",
     {"get_IsVisible",
      "put_IsVisible",
      "get_Bounds",
      "put_Bounds",
      "get_ZoomFactor",
      "put_ZoomFactor",
      "add_ZoomFactorChanged",
      "remove_ZoomFactorChanged",
      "SetBoundsAndZoomFactor",
      "MoveFocus",
      "add_MoveFocusRequested",
      "remove_MoveFocusRequested",
      "add_GotFocus",
      "remove_GotFocus",
      "add_LostFocus",
      "remove_LostFocus",
      "add_AcceleratorKeyPressed",
      "remove_AcceleratorKeyPressed",
      "get_ParentWindow",
      "put_ParentWindow",
      "NotifyParentWindowPositionChanged",
      "Close",
      "get_CoreWebView2"}},
    {"ICoreWebView2Environment",
     "IUnknown",
     "b96d755e-0319-4e92-a296-23436f46a1fc",
     {"CreateCoreWebView2Controller", "CreateWebResourceResponse", "get_BrowserVersionString",
      "add_NewBrowserVersionAvailable", "remove_NewBrowserVersionAvailable"}},
    {"ICoreWebView2EnvironmentOptions",
     "IUnknown",
     "2fde08a8-1e9a-4766-8c05-95a9ceb9d1c5",
     {"get_AdditionalBrowserArguments", "put_AdditionalBrowserArguments", "get_Language", "put_Language",
      "get_TargetCompatibleBrowserVersion", "put_TargetCompatibleBrowserVersion",
      "get_AllowSingleSignOnUsingOSPrimaryAccount", "put_AllowSingleSignOnUsingOSPrimaryAccount"}},
    {"ICoreWebView2Settings",
     "IUnknown",
     "e562e4f0-d7fa-43ac-8d71-c05150499f00",
     {"get_IsScriptEnabled", "put_IsScriptEnabled", "get_IsWebMessageEnabled", "put_IsWebMessageEnabled",
      "get_AreDefaultScriptDialogsEnabled", "put_AreDefaultScriptDialogsEnabled", "get_IsStatusBarEnabled",
      "put_IsStatusBarEnabled", "get_AreDevToolsEnabled", "put_AreDevToolsEnabled", "get_AreDefaultContextMenusEnabled",
      "put_AreDefaultContextMenusEnabled", "get_AreHostObjectsAllowed", "put_AreHostObjectsAllowed",
      "get_IsZoomControlEnabled", "put_IsZoomControlEnabled", "get_IsBuiltInErrorPageEnabled",
      "put_IsBuiltInErrorPageEnabled"}},
    {"ICoreWebView2WebResourceRequestedEventArgs",
     "IUnknown",
     "453e667f-12c7-49d4-be6d-ddbe7956f57a",
     {"get_Request", "get_Response", "put_Response", "GetDeferral", "get_ResourceContext"}},
    {"ICoreWebView2WebResourceRequest",
     "IUnknown",
     "97055cd4-512c-4264-8b5f-e3f446cea6a5",
     {"get_Uri", "put_Uri", "get_Method", "put_Method", "get_Content", "put_Content", "get_Headers"}},
    {"ICoreWebView2WebResourceResponse",
     "IUnknown",
     "aafcc94f-fa27-48fd-97df-830ef75aaec9",
     {"get_Content", "put_Content", "get_Headers", "get_StatusCode", "put_StatusCode", "get_ReasonPhrase",
      "put_ReasonPhrase"}},
    {"ICoreWebView2HttpRequestHeaders",
     "IUnknown",
     "e86cac0e-5523-465c-b536-8fb9fc8c8c60",
     {"GetHeader", "GetHeaders", "Contains", "SetHeader", "RemoveHeader", "GetIterator"}},
    {"ICoreWebView2HttpResponseHeaders",
     "IUnknown",
     "03c5ff5a-9b45-4a88-881c-89a9f328619c",
     {"AppendHeader", "Contains", "GetHeader", "GetHeaders", "GetIterator"}},
    {"ICoreWebView2HttpHeadersCollectionIterator",
     "IUnknown",
     "0702fc30-f43b-47bb-ab52-a42cb552ad9f",
     {"GetCurrentHeader", "get_HasCurrentHeader", "MoveNext"}},
    {"ICoreWebView2Deferral", "IUnknown", "c10e7f7b-b585-46f0-a623-8befbf3e4ee0", {"Complete"}},
    {"ICoreWebView2NavigationStartingEventArgs",
     "IUnknown",
     "5b495469-e119-438a-9b18-7604f25f2e49",
     {"get_Uri", "get_IsUserInitiated", "get_IsRedirected", "get_RequestHeaders", "get_Cancel", "put_Cancel",
      "get_NavigationId"}},
    {"ICoreWebView2NewWindowRequestedEventArgs",
     "IUnknown",
     "34acb11c-fc37-4418-9132-f9c21d1eafb9",
     {"get_Uri", "put_NewWindow", "get_NewWindow", "put_Handled", "get_Handled", "get_IsUserInitiated", "GetDeferral",
      "get_WindowFeatures"}},
    {"ICoreWebView2ProcessFailedEventArgs",
     "IUnknown",
     "8155a9a4-1474-4a86-8cae-151b0fa6b8ca",
     {"get_ProcessFailedKind"}},
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler",
     "IUnknown",
     "4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d",
     {"Invoke"}},
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler",
     "IUnknown",
     "6c4819f3-c9b7-4260-8127-c9f5bde7f68c",
     {"Invoke"}},
    {"ICoreWebView2WebResourceRequestedEventHandler", "IUnknown", "ab00b74c-15f1-4646-80e8-e76341d25d71", {"Invoke"}},
    {"ICoreWebView2NavigationStartingEventHandler", "IUnknown", "9adbe429-f36d-432b-9ddc-f8881fbd76e3", {"Invoke"}},
    {"ICoreWebView2NewWindowRequestedEventHandler", "IUnknown", "d4c185fe-c81c-4989-97af-2d3fa7ab5651", {"Invoke"}},
    {"ICoreWebView2ExecuteScriptCompletedHandler", "IUnknown", "49511172-cc67-4bca-9923-137112f4c4cc", {"Invoke"}},
    {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler",
     "IUnknown",
     "b99369f3-9b11-47b5-bc6f-8e7895fcea17",
     {"Invoke"}},
    {"ICoreWebView2ProcessFailedEventHandler", "IUnknown", "79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1", {"Invoke"}},
    // Declared for their slots; the IIDs of those the shell never asks for are left out.
    {"ICoreWebView2AcceleratorKeyPressedEventArgs",
     "IUnknown",
     "",
     {"get_KeyEventKind", "get_VirtualKey", "get_KeyEventLParam", "get_PhysicalKeyStatus", "get_Handled",
      "put_Handled"}},
    {"ICoreWebView2AcceleratorKeyPressedEventHandler", "IUnknown", "b29c7e28-fa79-41a8-8e44-65811c76dcb2", {"Invoke"}},
    {"ICoreWebView2_4",
     "ICoreWebView2_3",
     "",
     {"add_FrameCreated", "remove_FrameCreated", "add_DownloadStarting", "remove_DownloadStarting"}},
    {"ICoreWebView2_5", "ICoreWebView2_4", "", {"add_ClientCertificateRequested", "remove_ClientCertificateRequested"}},
    {"ICoreWebView2_6", "ICoreWebView2_5", "", {"OpenTaskManagerWindow"}},
    {"ICoreWebView2_7", "ICoreWebView2_6", "", {"PrintToPdf"}},
    {"ICoreWebView2_8",
     "ICoreWebView2_7",
     "",
     {"add_IsMutedChanged", "remove_IsMutedChanged", "get_IsMuted", "put_IsMuted", "add_IsDocumentPlayingAudioChanged",
      "remove_IsDocumentPlayingAudioChanged", "get_IsDocumentPlayingAudio"}},
    {"ICoreWebView2_9",
     "ICoreWebView2_8",
     "",
     {"add_IsDefaultDownloadDialogOpenChanged", "remove_IsDefaultDownloadDialogOpenChanged",
      "get_IsDefaultDownloadDialogOpen", "OpenDefaultDownloadDialog", "CloseDefaultDownloadDialog",
      "get_DefaultDownloadDialogCornerAlignment", "put_DefaultDownloadDialogCornerAlignment",
      "get_DefaultDownloadDialogMargin", "put_DefaultDownloadDialogMargin"}},
    {"ICoreWebView2_10",
     "ICoreWebView2_9",
     "",
     {"add_BasicAuthenticationRequested", "remove_BasicAuthenticationRequested"}},
    {"ICoreWebView2_11",
     "ICoreWebView2_10",
     "0be78e56-c193-4051-b943-23b460c08bdb",
     {"CallDevToolsProtocolMethodForSession", "add_ContextMenuRequested", "remove_ContextMenuRequested"}},
    {"ICoreWebView2ContextMenuItem",
     "IUnknown",
     "",
     {"get_Name", "get_Label", "get_CommandId", "get_ShortcutKeyDescription", "get_Icon", "get_Kind", "put_IsEnabled",
      "get_IsEnabled", "put_IsChecked", "get_IsChecked", "get_Children", "add_CustomItemSelected",
      "remove_CustomItemSelected"}},
    {"ICoreWebView2ContextMenuItemCollection",
     "IUnknown",
     "f562a2f5-c415-45cf-b909-d4b7c1e276d3",
     {"get_Count", "GetValueAtIndex", "RemoveValueAtIndex", "InsertValueAtIndex"}},
    {"ICoreWebView2ContextMenuRequestedEventArgs",
     "IUnknown",
     "a1d309ee-c03f-11eb-8529-0242ac130003",
     {"get_MenuItems", "get_ContextMenuTarget", "get_Location", "put_SelectedCommandId", "get_SelectedCommandId",
      "put_Handled", "get_Handled", "GetDeferral"}},
    {"ICoreWebView2ContextMenuRequestedEventHandler", "IUnknown", "04d3fe1d-ab87-42fb-a898-da241d35b63c", {"Invoke"}},
};

// QueryInterface, AddRef and Release take slots 0 to 2, so the first own method of an interface
// derived straight from IUnknown is in slot 3.
constexpr std::size_t k_iunknown_slots = 3;

// Scans the table from the front and returns the first row with that name, or null. The pointer
// goes into k_interfaces, which is const and never resized, so callers may keep it. IUnknown has
// no row and gives null as well.
const InterfaceFacts* find_interface(std::string_view name) {
    // Bound by reference because the address of the row is returned; with a copy, the pointer
    // would dangle once the function had returned.
    for (const auto& facts : k_interfaces)
        if (facts.name == name) return &facts;
    // Callers have to expect this: the tests stop on it with ASSERT_NE, and first_own_slot turns
    // it into SIZE_MAX.
    return nullptr;
}

// Slots before the interface's own methods: IUnknown's three, then every base's methods.
std::size_t first_own_slot(const InterfaceFacts& facts) {
    // Ends the recursion. It has to come before the lookup, because IUnknown has no row to be
    // found.
    if (facts.base == "IUnknown") return k_iunknown_slots;
    // Each step up adds the base's own methods to the slot where the base itself starts.
    // ICoreWebView2 starts at 3 and has 58 methods, so ICoreWebView2_2 starts at 61; that one has
    // 7, so ICoreWebView2_3 starts at 68.
    const InterfaceFacts* base = find_interface(facts.base);
    // A base name without a row gives SIZE_MAX instead of a read through a null pointer. Because
    // the size of each base counts here, a method left out of the ICoreWebView2 row would lower
    // the expected slots of all later versions, up to ICoreWebView2_11, by one.
    return base ? first_own_slot(*base) + base->methods.size() : SIZE_MAX;
}

// The vtable slot a pointer to a virtual member function names. GCC's ABI stores 1 + the byte offset of the
// slot in the pointer's first word (the odd value marks it as virtual).
template <typename Method>
std::size_t slot_of(Method method) {
    // In this ABI a member pointer is two words: the function part and an adjustment to the this
    // pointer. Where a compiler uses another size, as MSVC does for classes with single
    // inheritance, the build stops here instead of reading the words wrongly.
    static_assert(sizeof(Method) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t words[2];
    // C++ has no cast from a member pointer to an integer, so the bytes are copied out. Only the
    // first word is used afterwards.
    std::memcpy(words, &method, sizeof words);
    // The byte offset of a slot is a multiple of the pointer size, so with the added 1 the
    // remainder is exactly 1. A non-virtual method stores its code address here, which is even and
    // so leaves an even remainder.
    if (words[0] % sizeof(void*) != 1) return SIZE_MAX;  // not a virtual function
    // With 8-byte pointers, add_WebResourceRequested is stored as 441: 441 - 1 is 440, and 440 / 8
    // is slot 55. Dividing by sizeof(void*) also suits 4-byte pointers, where the same slot is
    // stored as 221.
    return (words[0] - 1) / sizeof(void*);
}

// One row of the actual side: what the compiler made of our declaration, to be held against
// InterfaceFacts. OVELO_DECLARED fills it by position, so the members must keep this order; with
// the two names swapped it would still compile.
struct DeclaredMethod {
    std::string_view interface_name;
    std::string_view method;
    // Counted from the start of the vtable with IUnknown's slots included, which is why the
    // expected side adds first_own_slot. It is SIZE_MAX when the method is not virtual.
    std::size_t slot;
};

// Takes the names and the slot from the same two tokens, so the text in a row cannot differ from
// the method that is measured. A name the header does not declare fails to compile, and so does an
// overloaded one, because slot_of could not deduce which is meant. It is a macro because a
// function cannot turn its arguments into text.
#define OVELO_DECLARED(I, m) \
    DeclaredMethod { #I, #m, slot_of(&I::m) }

// Lists the methods by hand, since the language offers no way to walk the virtual functions of a
// class. The order of the rows is free, as the test looks them up by name. An inherited method
// belongs under the interface that declares it: &ICoreWebView2_2::get_Source would give the right
// slot, but get_Source is not among the own methods of the ICoreWebView2_2 row, so the test would
// stop there.
std::vector<DeclaredMethod> declared_methods() {
    return {
        OVELO_DECLARED(ICoreWebView2, get_Settings),
        OVELO_DECLARED(ICoreWebView2, get_Source),
        OVELO_DECLARED(ICoreWebView2, Navigate),
        OVELO_DECLARED(ICoreWebView2, NavigateToString),
        OVELO_DECLARED(ICoreWebView2, add_NavigationStarting),
        OVELO_DECLARED(ICoreWebView2, remove_NavigationStarting),
        OVELO_DECLARED(ICoreWebView2, add_ContentLoading),
        OVELO_DECLARED(ICoreWebView2, remove_ContentLoading),
        OVELO_DECLARED(ICoreWebView2, add_SourceChanged),
        OVELO_DECLARED(ICoreWebView2, remove_SourceChanged),
        OVELO_DECLARED(ICoreWebView2, add_HistoryChanged),
        OVELO_DECLARED(ICoreWebView2, remove_HistoryChanged),
        OVELO_DECLARED(ICoreWebView2, add_NavigationCompleted),
        OVELO_DECLARED(ICoreWebView2, remove_NavigationCompleted),
        OVELO_DECLARED(ICoreWebView2, add_FrameNavigationStarting),
        OVELO_DECLARED(ICoreWebView2, remove_FrameNavigationStarting),
        OVELO_DECLARED(ICoreWebView2, add_FrameNavigationCompleted),
        OVELO_DECLARED(ICoreWebView2, remove_FrameNavigationCompleted),
        OVELO_DECLARED(ICoreWebView2, add_ScriptDialogOpening),
        OVELO_DECLARED(ICoreWebView2, remove_ScriptDialogOpening),
        OVELO_DECLARED(ICoreWebView2, add_PermissionRequested),
        OVELO_DECLARED(ICoreWebView2, remove_PermissionRequested),
        OVELO_DECLARED(ICoreWebView2, add_ProcessFailed),
        OVELO_DECLARED(ICoreWebView2, remove_ProcessFailed),
        OVELO_DECLARED(ICoreWebView2, AddScriptToExecuteOnDocumentCreated),
        OVELO_DECLARED(ICoreWebView2, RemoveScriptToExecuteOnDocumentCreated),
        OVELO_DECLARED(ICoreWebView2, ExecuteScript),
        OVELO_DECLARED(ICoreWebView2, CapturePreview),
        OVELO_DECLARED(ICoreWebView2, Reload),
        OVELO_DECLARED(ICoreWebView2, PostWebMessageAsJson),
        OVELO_DECLARED(ICoreWebView2, PostWebMessageAsString),
        OVELO_DECLARED(ICoreWebView2, add_WebMessageReceived),
        OVELO_DECLARED(ICoreWebView2, remove_WebMessageReceived),
        OVELO_DECLARED(ICoreWebView2, CallDevToolsProtocolMethod),
        OVELO_DECLARED(ICoreWebView2, get_BrowserProcessId),
        OVELO_DECLARED(ICoreWebView2, get_CanGoBack),
        OVELO_DECLARED(ICoreWebView2, get_CanGoForward),
        OVELO_DECLARED(ICoreWebView2, GoBack),
        OVELO_DECLARED(ICoreWebView2, GoForward),
        OVELO_DECLARED(ICoreWebView2, GetDevToolsProtocolEventReceiver),
        OVELO_DECLARED(ICoreWebView2, Stop),
        OVELO_DECLARED(ICoreWebView2, add_NewWindowRequested),
        OVELO_DECLARED(ICoreWebView2, remove_NewWindowRequested),
        OVELO_DECLARED(ICoreWebView2, add_DocumentTitleChanged),
        OVELO_DECLARED(ICoreWebView2, remove_DocumentTitleChanged),
        OVELO_DECLARED(ICoreWebView2, get_DocumentTitle),
        OVELO_DECLARED(ICoreWebView2, AddHostObjectToScript),
        OVELO_DECLARED(ICoreWebView2, RemoveHostObjectFromScript),
        OVELO_DECLARED(ICoreWebView2, OpenDevToolsWindow),
        OVELO_DECLARED(ICoreWebView2, add_ContainsFullScreenElementChanged),
        OVELO_DECLARED(ICoreWebView2, remove_ContainsFullScreenElementChanged),
        OVELO_DECLARED(ICoreWebView2, get_ContainsFullScreenElement),
        OVELO_DECLARED(ICoreWebView2, add_WebResourceRequested),
        OVELO_DECLARED(ICoreWebView2, remove_WebResourceRequested),
        OVELO_DECLARED(ICoreWebView2, AddWebResourceRequestedFilter),
        OVELO_DECLARED(ICoreWebView2, RemoveWebResourceRequestedFilter),
        OVELO_DECLARED(ICoreWebView2, add_WindowCloseRequested),
        OVELO_DECLARED(ICoreWebView2, remove_WindowCloseRequested),
        OVELO_DECLARED(ICoreWebView2_2, add_WebResourceResponseReceived),
        OVELO_DECLARED(ICoreWebView2_2, remove_WebResourceResponseReceived),
        OVELO_DECLARED(ICoreWebView2_2, NavigateWithWebResourceRequest),
        OVELO_DECLARED(ICoreWebView2_2, add_DOMContentLoaded),
        OVELO_DECLARED(ICoreWebView2_2, remove_DOMContentLoaded),
        OVELO_DECLARED(ICoreWebView2_2, get_CookieManager),
        OVELO_DECLARED(ICoreWebView2_2, get_Environment),
        OVELO_DECLARED(ICoreWebView2_3, TrySuspend),
        OVELO_DECLARED(ICoreWebView2_3, Resume),
        OVELO_DECLARED(ICoreWebView2_3, get_IsSuspended),
        OVELO_DECLARED(ICoreWebView2_3, SetVirtualHostNameToFolderMapping),
        OVELO_DECLARED(ICoreWebView2_3, ClearVirtualHostNameToFolderMapping),
        OVELO_DECLARED(ICoreWebView2Controller, get_IsVisible),
        OVELO_DECLARED(ICoreWebView2Controller, put_IsVisible),
        OVELO_DECLARED(ICoreWebView2Controller, get_Bounds),
        OVELO_DECLARED(ICoreWebView2Controller, put_Bounds),
        OVELO_DECLARED(ICoreWebView2Controller, get_ZoomFactor),
        OVELO_DECLARED(ICoreWebView2Controller, put_ZoomFactor),
        OVELO_DECLARED(ICoreWebView2Controller, add_ZoomFactorChanged),
        OVELO_DECLARED(ICoreWebView2Controller, remove_ZoomFactorChanged),
        OVELO_DECLARED(ICoreWebView2Controller, SetBoundsAndZoomFactor),
        OVELO_DECLARED(ICoreWebView2Controller, MoveFocus),
        OVELO_DECLARED(ICoreWebView2Controller, add_MoveFocusRequested),
        OVELO_DECLARED(ICoreWebView2Controller, remove_MoveFocusRequested),
        OVELO_DECLARED(ICoreWebView2Controller, add_GotFocus),
        OVELO_DECLARED(ICoreWebView2Controller, remove_GotFocus),
        OVELO_DECLARED(ICoreWebView2Controller, add_LostFocus),
        OVELO_DECLARED(ICoreWebView2Controller, remove_LostFocus),
        OVELO_DECLARED(ICoreWebView2Controller, add_AcceleratorKeyPressed),
        OVELO_DECLARED(ICoreWebView2Controller, remove_AcceleratorKeyPressed),
        OVELO_DECLARED(ICoreWebView2Controller, get_ParentWindow),
        OVELO_DECLARED(ICoreWebView2Controller, put_ParentWindow),
        OVELO_DECLARED(ICoreWebView2Controller, NotifyParentWindowPositionChanged),
        OVELO_DECLARED(ICoreWebView2Controller, Close),
        OVELO_DECLARED(ICoreWebView2Controller, get_CoreWebView2),
        OVELO_DECLARED(ICoreWebView2Environment, CreateCoreWebView2Controller),
        OVELO_DECLARED(ICoreWebView2Environment, CreateWebResourceResponse),
        OVELO_DECLARED(ICoreWebView2Environment, get_BrowserVersionString),
        OVELO_DECLARED(ICoreWebView2Environment, add_NewBrowserVersionAvailable),
        OVELO_DECLARED(ICoreWebView2Environment, remove_NewBrowserVersionAvailable),
        OVELO_DECLARED(ICoreWebView2EnvironmentOptions, get_AdditionalBrowserArguments),
        OVELO_DECLARED(ICoreWebView2EnvironmentOptions, put_AdditionalBrowserArguments),
        OVELO_DECLARED(ICoreWebView2EnvironmentOptions, get_Language),
        OVELO_DECLARED(ICoreWebView2EnvironmentOptions, put_Language),
        OVELO_DECLARED(ICoreWebView2EnvironmentOptions, get_TargetCompatibleBrowserVersion),
        OVELO_DECLARED(ICoreWebView2EnvironmentOptions, put_TargetCompatibleBrowserVersion),
        OVELO_DECLARED(ICoreWebView2EnvironmentOptions, get_AllowSingleSignOnUsingOSPrimaryAccount),
        OVELO_DECLARED(ICoreWebView2EnvironmentOptions, put_AllowSingleSignOnUsingOSPrimaryAccount),
        OVELO_DECLARED(ICoreWebView2Settings, get_IsScriptEnabled),
        OVELO_DECLARED(ICoreWebView2Settings, put_IsScriptEnabled),
        OVELO_DECLARED(ICoreWebView2Settings, get_IsWebMessageEnabled),
        OVELO_DECLARED(ICoreWebView2Settings, put_IsWebMessageEnabled),
        OVELO_DECLARED(ICoreWebView2Settings, get_AreDefaultScriptDialogsEnabled),
        OVELO_DECLARED(ICoreWebView2Settings, put_AreDefaultScriptDialogsEnabled),
        OVELO_DECLARED(ICoreWebView2Settings, get_IsStatusBarEnabled),
        OVELO_DECLARED(ICoreWebView2Settings, put_IsStatusBarEnabled),
        OVELO_DECLARED(ICoreWebView2Settings, get_AreDevToolsEnabled),
        OVELO_DECLARED(ICoreWebView2Settings, put_AreDevToolsEnabled),
        OVELO_DECLARED(ICoreWebView2Settings, get_AreDefaultContextMenusEnabled),
        OVELO_DECLARED(ICoreWebView2Settings, put_AreDefaultContextMenusEnabled),
        OVELO_DECLARED(ICoreWebView2Settings, get_AreHostObjectsAllowed),
        OVELO_DECLARED(ICoreWebView2Settings, put_AreHostObjectsAllowed),
        OVELO_DECLARED(ICoreWebView2Settings, get_IsZoomControlEnabled),
        OVELO_DECLARED(ICoreWebView2Settings, put_IsZoomControlEnabled),
        OVELO_DECLARED(ICoreWebView2Settings, get_IsBuiltInErrorPageEnabled),
        OVELO_DECLARED(ICoreWebView2Settings, put_IsBuiltInErrorPageEnabled),
        OVELO_DECLARED(ICoreWebView2WebResourceRequestedEventArgs, get_Request),
        OVELO_DECLARED(ICoreWebView2WebResourceRequestedEventArgs, get_Response),
        OVELO_DECLARED(ICoreWebView2WebResourceRequestedEventArgs, put_Response),
        OVELO_DECLARED(ICoreWebView2WebResourceRequestedEventArgs, GetDeferral),
        OVELO_DECLARED(ICoreWebView2WebResourceRequestedEventArgs, get_ResourceContext),
        OVELO_DECLARED(ICoreWebView2WebResourceRequest, get_Uri),
        OVELO_DECLARED(ICoreWebView2WebResourceRequest, put_Uri),
        OVELO_DECLARED(ICoreWebView2WebResourceRequest, get_Method),
        OVELO_DECLARED(ICoreWebView2WebResourceRequest, put_Method),
        OVELO_DECLARED(ICoreWebView2WebResourceRequest, get_Content),
        OVELO_DECLARED(ICoreWebView2WebResourceRequest, put_Content),
        OVELO_DECLARED(ICoreWebView2WebResourceRequest, get_Headers),
        OVELO_DECLARED(ICoreWebView2WebResourceResponse, get_Content),
        OVELO_DECLARED(ICoreWebView2WebResourceResponse, put_Content),
        OVELO_DECLARED(ICoreWebView2WebResourceResponse, get_Headers),
        OVELO_DECLARED(ICoreWebView2WebResourceResponse, get_StatusCode),
        OVELO_DECLARED(ICoreWebView2WebResourceResponse, put_StatusCode),
        OVELO_DECLARED(ICoreWebView2WebResourceResponse, get_ReasonPhrase),
        OVELO_DECLARED(ICoreWebView2WebResourceResponse, put_ReasonPhrase),
        OVELO_DECLARED(ICoreWebView2HttpRequestHeaders, GetHeader),
        OVELO_DECLARED(ICoreWebView2HttpRequestHeaders, GetHeaders),
        OVELO_DECLARED(ICoreWebView2HttpRequestHeaders, Contains),
        OVELO_DECLARED(ICoreWebView2HttpRequestHeaders, SetHeader),
        OVELO_DECLARED(ICoreWebView2HttpRequestHeaders, RemoveHeader),
        OVELO_DECLARED(ICoreWebView2HttpRequestHeaders, GetIterator),
        OVELO_DECLARED(ICoreWebView2HttpResponseHeaders, AppendHeader),
        OVELO_DECLARED(ICoreWebView2HttpResponseHeaders, Contains),
        OVELO_DECLARED(ICoreWebView2HttpResponseHeaders, GetHeader),
        OVELO_DECLARED(ICoreWebView2HttpResponseHeaders, GetHeaders),
        OVELO_DECLARED(ICoreWebView2HttpResponseHeaders, GetIterator),
        OVELO_DECLARED(ICoreWebView2HttpHeadersCollectionIterator, GetCurrentHeader),
        OVELO_DECLARED(ICoreWebView2HttpHeadersCollectionIterator, get_HasCurrentHeader),
        OVELO_DECLARED(ICoreWebView2HttpHeadersCollectionIterator, MoveNext),
        OVELO_DECLARED(ICoreWebView2Deferral, Complete),
        OVELO_DECLARED(ICoreWebView2NavigationStartingEventArgs, get_Uri),
        OVELO_DECLARED(ICoreWebView2NavigationStartingEventArgs, get_IsUserInitiated),
        OVELO_DECLARED(ICoreWebView2NavigationStartingEventArgs, get_IsRedirected),
        OVELO_DECLARED(ICoreWebView2NavigationStartingEventArgs, get_RequestHeaders),
        OVELO_DECLARED(ICoreWebView2NavigationStartingEventArgs, get_Cancel),
        OVELO_DECLARED(ICoreWebView2NavigationStartingEventArgs, put_Cancel),
        OVELO_DECLARED(ICoreWebView2NavigationStartingEventArgs, get_NavigationId),
        OVELO_DECLARED(ICoreWebView2NewWindowRequestedEventArgs, get_Uri),
        OVELO_DECLARED(ICoreWebView2NewWindowRequestedEventArgs, put_NewWindow),
        OVELO_DECLARED(ICoreWebView2NewWindowRequestedEventArgs, get_NewWindow),
        OVELO_DECLARED(ICoreWebView2NewWindowRequestedEventArgs, put_Handled),
        OVELO_DECLARED(ICoreWebView2NewWindowRequestedEventArgs, get_Handled),
        OVELO_DECLARED(ICoreWebView2NewWindowRequestedEventArgs, get_IsUserInitiated),
        OVELO_DECLARED(ICoreWebView2NewWindowRequestedEventArgs, GetDeferral),
        OVELO_DECLARED(ICoreWebView2NewWindowRequestedEventArgs, get_WindowFeatures),
        OVELO_DECLARED(ICoreWebView2ProcessFailedEventArgs, get_ProcessFailedKind),
        OVELO_DECLARED(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, Invoke),
        OVELO_DECLARED(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, Invoke),
        OVELO_DECLARED(ICoreWebView2WebResourceRequestedEventHandler, Invoke),
        OVELO_DECLARED(ICoreWebView2NavigationStartingEventHandler, Invoke),
        OVELO_DECLARED(ICoreWebView2NewWindowRequestedEventHandler, Invoke),
        OVELO_DECLARED(ICoreWebView2ExecuteScriptCompletedHandler, Invoke),
        OVELO_DECLARED(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, Invoke),
        OVELO_DECLARED(ICoreWebView2ProcessFailedEventHandler, Invoke),
        OVELO_DECLARED(ICoreWebView2AcceleratorKeyPressedEventArgs, get_KeyEventKind),
        OVELO_DECLARED(ICoreWebView2AcceleratorKeyPressedEventArgs, get_VirtualKey),
        OVELO_DECLARED(ICoreWebView2AcceleratorKeyPressedEventArgs, get_KeyEventLParam),
        OVELO_DECLARED(ICoreWebView2AcceleratorKeyPressedEventArgs, get_PhysicalKeyStatus),
        OVELO_DECLARED(ICoreWebView2AcceleratorKeyPressedEventArgs, get_Handled),
        OVELO_DECLARED(ICoreWebView2AcceleratorKeyPressedEventArgs, put_Handled),
        OVELO_DECLARED(ICoreWebView2AcceleratorKeyPressedEventHandler, Invoke),
        OVELO_DECLARED(ICoreWebView2_4, add_FrameCreated),
        OVELO_DECLARED(ICoreWebView2_4, remove_FrameCreated),
        OVELO_DECLARED(ICoreWebView2_4, add_DownloadStarting),
        OVELO_DECLARED(ICoreWebView2_4, remove_DownloadStarting),
        OVELO_DECLARED(ICoreWebView2_5, add_ClientCertificateRequested),
        OVELO_DECLARED(ICoreWebView2_5, remove_ClientCertificateRequested),
        OVELO_DECLARED(ICoreWebView2_6, OpenTaskManagerWindow),
        OVELO_DECLARED(ICoreWebView2_7, PrintToPdf),
        OVELO_DECLARED(ICoreWebView2_8, add_IsMutedChanged),
        OVELO_DECLARED(ICoreWebView2_8, remove_IsMutedChanged),
        OVELO_DECLARED(ICoreWebView2_8, get_IsMuted),
        OVELO_DECLARED(ICoreWebView2_8, put_IsMuted),
        OVELO_DECLARED(ICoreWebView2_8, add_IsDocumentPlayingAudioChanged),
        OVELO_DECLARED(ICoreWebView2_8, remove_IsDocumentPlayingAudioChanged),
        OVELO_DECLARED(ICoreWebView2_8, get_IsDocumentPlayingAudio),
        OVELO_DECLARED(ICoreWebView2_9, add_IsDefaultDownloadDialogOpenChanged),
        OVELO_DECLARED(ICoreWebView2_9, remove_IsDefaultDownloadDialogOpenChanged),
        OVELO_DECLARED(ICoreWebView2_9, get_IsDefaultDownloadDialogOpen),
        OVELO_DECLARED(ICoreWebView2_9, OpenDefaultDownloadDialog),
        OVELO_DECLARED(ICoreWebView2_9, CloseDefaultDownloadDialog),
        OVELO_DECLARED(ICoreWebView2_9, get_DefaultDownloadDialogCornerAlignment),
        OVELO_DECLARED(ICoreWebView2_9, put_DefaultDownloadDialogCornerAlignment),
        OVELO_DECLARED(ICoreWebView2_9, get_DefaultDownloadDialogMargin),
        OVELO_DECLARED(ICoreWebView2_9, put_DefaultDownloadDialogMargin),
        OVELO_DECLARED(ICoreWebView2_10, add_BasicAuthenticationRequested),
        OVELO_DECLARED(ICoreWebView2_10, remove_BasicAuthenticationRequested),
        OVELO_DECLARED(ICoreWebView2_11, CallDevToolsProtocolMethodForSession),
        OVELO_DECLARED(ICoreWebView2_11, add_ContextMenuRequested),
        OVELO_DECLARED(ICoreWebView2_11, remove_ContextMenuRequested),
        OVELO_DECLARED(ICoreWebView2ContextMenuItem, get_Name),
        OVELO_DECLARED(ICoreWebView2ContextMenuItem, get_Label),
        OVELO_DECLARED(ICoreWebView2ContextMenuItem, get_CommandId),
        OVELO_DECLARED(ICoreWebView2ContextMenuItem, get_ShortcutKeyDescription),
        OVELO_DECLARED(ICoreWebView2ContextMenuItem, get_Icon),
        OVELO_DECLARED(ICoreWebView2ContextMenuItem, get_Kind),
        OVELO_DECLARED(ICoreWebView2ContextMenuItem, put_IsEnabled),
        OVELO_DECLARED(ICoreWebView2ContextMenuItem, get_IsEnabled),
        OVELO_DECLARED(ICoreWebView2ContextMenuItem, put_IsChecked),
        OVELO_DECLARED(ICoreWebView2ContextMenuItem, get_IsChecked),
        OVELO_DECLARED(ICoreWebView2ContextMenuItem, get_Children),
        OVELO_DECLARED(ICoreWebView2ContextMenuItem, add_CustomItemSelected),
        OVELO_DECLARED(ICoreWebView2ContextMenuItem, remove_CustomItemSelected),
        OVELO_DECLARED(ICoreWebView2ContextMenuItemCollection, get_Count),
        OVELO_DECLARED(ICoreWebView2ContextMenuItemCollection, GetValueAtIndex),
        OVELO_DECLARED(ICoreWebView2ContextMenuItemCollection, RemoveValueAtIndex),
        OVELO_DECLARED(ICoreWebView2ContextMenuItemCollection, InsertValueAtIndex),
        OVELO_DECLARED(ICoreWebView2ContextMenuRequestedEventArgs, get_MenuItems),
        OVELO_DECLARED(ICoreWebView2ContextMenuRequestedEventArgs, get_ContextMenuTarget),
        OVELO_DECLARED(ICoreWebView2ContextMenuRequestedEventArgs, get_Location),
        OVELO_DECLARED(ICoreWebView2ContextMenuRequestedEventArgs, put_SelectedCommandId),
        OVELO_DECLARED(ICoreWebView2ContextMenuRequestedEventArgs, get_SelectedCommandId),
        OVELO_DECLARED(ICoreWebView2ContextMenuRequestedEventArgs, put_Handled),
        OVELO_DECLARED(ICoreWebView2ContextMenuRequestedEventArgs, get_Handled),
        OVELO_DECLARED(ICoreWebView2ContextMenuRequestedEventArgs, GetDeferral),
        OVELO_DECLARED(ICoreWebView2ContextMenuRequestedEventHandler, Invoke),
    };
}

#undef OVELO_DECLARED

// Prints the fields as numbers rather than as raw bytes, so the way Data1 to Data3 are stored in
// memory does not show. For ICoreWebView2 the result is 76eceacb-0462-4d94-ac83-423a6793775e:
// Data1, Data2, Data3, two bytes of Data4, then its other six.
std::string iid_text(const GUID& iid) {
    // The text is 32 hex digits and 4 hyphens, so 36 characters and the terminating null use 37 of
    // the 40 bytes.
    char text[40];
    // The zero-padded widths are needed for a match: Data2 of ICoreWebView2 is 0x0462 and would
    // print as 462 without them. The lower-case x gives the spelling used in the table, and Data1
    // is cast because %lx reads an unsigned long.
    std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned long>(iid.Data1), iid.Data2, iid.Data3, iid.Data4[0], iid.Data4[1], iid.Data4[2],
                  iid.Data4[3], iid.Data4[4], iid.Data4[5], iid.Data4[6], iid.Data4[7]);
    return text;
}

// Reads the IID that is attached to the type through __uuidof, so an interface with none attached
// does not build here. The name is stringized as in OVELO_DECLARED, to find the row in the table.
#define OVELO_IID(I) \
    std::pair<std::string_view, std::string> { #I, iid_text(__uuidof(I)) }

// Holds one row for each interface whose table entry gives an IID, and the IID test compares the
// two counts. Interfaces such as ICoreWebView2_4 to ICoreWebView2_10 are listed in the table for
// their slots alone and have no row here. Giving one of them an IID in the table means adding it
// here as well.
std::vector<std::pair<std::string_view, std::string>> declared_iids() {
    // The name can be a view of a literal, but the IID text is made at run time, so each pair owns
    // its copy.
    return {
        OVELO_IID(ICoreWebView2),
        OVELO_IID(ICoreWebView2_2),
        OVELO_IID(ICoreWebView2_3),
        OVELO_IID(ICoreWebView2Controller),
        OVELO_IID(ICoreWebView2Environment),
        OVELO_IID(ICoreWebView2EnvironmentOptions),
        OVELO_IID(ICoreWebView2Settings),
        OVELO_IID(ICoreWebView2WebResourceRequestedEventArgs),
        OVELO_IID(ICoreWebView2WebResourceRequest),
        OVELO_IID(ICoreWebView2WebResourceResponse),
        OVELO_IID(ICoreWebView2HttpRequestHeaders),
        OVELO_IID(ICoreWebView2HttpResponseHeaders),
        OVELO_IID(ICoreWebView2HttpHeadersCollectionIterator),
        OVELO_IID(ICoreWebView2Deferral),
        OVELO_IID(ICoreWebView2NavigationStartingEventArgs),
        OVELO_IID(ICoreWebView2NewWindowRequestedEventArgs),
        OVELO_IID(ICoreWebView2ProcessFailedEventArgs),
        OVELO_IID(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler),
        OVELO_IID(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler),
        OVELO_IID(ICoreWebView2WebResourceRequestedEventHandler),
        OVELO_IID(ICoreWebView2NavigationStartingEventHandler),
        OVELO_IID(ICoreWebView2NewWindowRequestedEventHandler),
        OVELO_IID(ICoreWebView2ExecuteScriptCompletedHandler),
        OVELO_IID(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler),
        OVELO_IID(ICoreWebView2ProcessFailedEventHandler),
        OVELO_IID(ICoreWebView2AcceleratorKeyPressedEventHandler),
        OVELO_IID(ICoreWebView2_11),
        OVELO_IID(ICoreWebView2ContextMenuItemCollection),
        OVELO_IID(ICoreWebView2ContextMenuRequestedEventArgs),
        OVELO_IID(ICoreWebView2ContextMenuRequestedEventHandler),
    };
}

#undef OVELO_IID

// Goes from the declarations to the table: each declared method has to be found under its
// interface and sit in the slot computed from the table. The count at the end covers the other
// direction. Calls through a COM interface go by slot alone, so a declaration in the wrong place
// would call another function without any build error.
TEST(WebView2Declarations, EveryMethodSitsInItsPublishedSlot) {
    const auto declared = declared_methods();
    for (const auto& method : declared) {
        const InterfaceFacts* facts = find_interface(method.interface_name);
        // Stops the test, because the next line reads through the pointer. It fires when an
        // interface has rows in declared_methods but no entry in k_interfaces.
        ASSERT_NE(facts, nullptr) << method.interface_name;
        // Looks only at the interface's own methods, not at those of its bases. The distance from
        // begin() to the hit is the method's place after the inherited slots.
        const auto position = std::find(facts->methods.begin(), facts->methods.end(), method.method);
        // Without this stop, a name that is not found would count as the place after the last
        // method and be compared as if it were a slot.
        ASSERT_NE(position, facts->methods.end()) << method.interface_name << "::" << method.method;
        // For ICoreWebView2::GoBack the position is 37 and the start is 3, so slot 40 is expected.
        // If the header had GoBack and GoForward swapped, they would report 41 and 40 in place of
        // 40 and 41, and both would fail. EXPECT lets the loop go on and list every misplaced
        // method. One method too many in the header moves all those after it, so the first failure
        // listed is the one nearest to the cause.
        EXPECT_EQ(method.slot, first_own_slot(*facts) + static_cast<std::size_t>(position - facts->methods.begin()))
            << method.interface_name << "::" << method.method;
    }
    // Every published method is declared, once.
    std::size_t published = 0;
    // Own methods only, as in declared_methods, so a method of ICoreWebView2 counts once and not
    // again for each later version.
    for (const auto& facts : k_interfaces) published += facts.methods.size();
    // The loop visits only rows that exist, so it cannot notice a method that declared_methods
    // lacks. Adding a method to the table without its OVELO_DECLARED row fails here.
    EXPECT_EQ(declared.size(), published);
}

// Holds slots against plain numbers, without first_own_slot or the table. The test before it ties
// the same declarations to the table, so a mistake made alike in both, such as one method left out
// ahead of those checked here, still shows up.
TEST(WebView2Declarations, SlotsAddUpAcrossTheBases) {
    // Facts the SDK documents outright, so the table's own arithmetic is pinned too.
    EXPECT_EQ(slot_of(&ICoreWebView2::add_WebResourceRequested), 55u);
    // IUnknown's 3, the 58 methods of ICoreWebView2, then the 6 own methods ahead of
    // get_Environment: slot 67. This one crosses an inheritance step, so it also depends on the
    // length of the ICoreWebView2 declaration.
    EXPECT_EQ(slot_of(&ICoreWebView2_2::get_Environment), 3u + 58u + 6u);
    // get_CoreWebView2 is the last of the controller's 23 methods, so 22 come before it and its
    // slot is 25. Being last, it moves whenever an earlier method is added or missing.
    EXPECT_EQ(slot_of(&ICoreWebView2Controller::get_CoreWebView2), 3u + 22u);
}

// Compares the IIDs attached to our declarations with those in the table, as text. QueryInterface
// identifies an interface by its IID alone, so a wrong digit would compile and show only when an
// object is asked for that interface.
TEST(WebView2Declarations, EveryIidIsThePublishedOne) {
    const auto iids = declared_iids();
    // Rows that leave their IID out are not counted, since declared_iids holds nothing for them.
    const auto with_iid =
        std::count_if(k_interfaces.begin(), k_interfaces.end(), [](const auto& facts) { return !facts.iid.empty(); });
    // Differs when a table row gives an IID but has no OVELO_IID row, which the loop below would
    // not notice. The cast is there because count_if returns a signed number. EXPECT rather than
    // ASSERT lets the loop still run and name the IIDs that are wrong.
    EXPECT_EQ(iids.size(), static_cast<std::size_t>(with_iid));
    for (const auto& [name, iid] : iids) {
        const InterfaceFacts* facts = find_interface(name);
        // Has to hold before facts is read below. A failure means that a type in declared_iids has
        // no table row under the same spelling.
        ASSERT_NE(facts, nullptr) << name;
        // Both sides are lower case, so no folding is needed. An OVELO_IID row for an interface
        // whose table row leaves the IID out fails too, because iid_text always yields 36
        // characters.
        EXPECT_EQ(iid, facts->iid) << name;
    }
}

// The export names are plain text, so a typing error in them would still compile; comparing them
// with literals makes it show here.
TEST(WebView2Declarations, LoaderExportsAreNamedAsPublished) {
    // EXPECT_STREQ compares the characters, where EXPECT_EQ on two C string pointers would compare
    // their addresses.
    EXPECT_STREQ(win::create_environment_export, "CreateCoreWebView2EnvironmentWithOptions");
    EXPECT_STREQ(win::browser_version_export, "GetAvailableCoreWebView2BrowserVersionString");
}

// Brings the IIDs of the facts file to the table's lower case, so that a difference in case alone
// is no mismatch. It works on a copy, byte by byte, which is enough for hex digits and hyphens.
std::string lower(std::string_view text) {
    std::string lowered(text);
    // tolower is defined only for EOF and values an unsigned char can hold, so a char that may be
    // negative is converted first.
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// The table above against the facts file beside the checkout (../shared, as on CI). The file does not hold
// the context menu's interfaces and the web view's versions up to _11, read from the same release header.
TEST(WebView2Declarations, TheTableHoldsTheSdkFacts) {
    const std::filesystem::path path = OVELO_WEBVIEW2_FACTS;
    std::ifstream in(path);
    // Leaves the test and reports it as skipped, so a checkout without the facts does not fail.
    // The tests above do not need the file.
    if (!in) GTEST_SKIP() << "no SDK facts at " << path.string();
    // A file that opens but is not valid JSON makes parse throw, and GoogleTest reports the
    // exception as a failure. The same goes for at() below when a key is missing, so a damaged
    // file is not taken for an absent one.
    const auto sdk = nlohmann::json::parse(in);
    // A reference into sdk, so sdk has to stay alive as long as this is used.
    const auto& interfaces = sdk.at("interfaces");
    std::size_t compared = 0;
    for (const auto& facts : k_interfaces) {
        const std::string name(facts.name);
        // Rows the file does not hold are passed over without a failure and are not counted. The
        // slot test still covers their methods.
        if (!interfaces.contains(name)) continue;
        ++compared;
        const auto& published = interfaces.at(name);
        // The base matters beyond its name: first_own_slot counts the methods of whatever base is
        // given, so a wrong one shifts all the expected slots of the interface.
        EXPECT_EQ(published.at("base").get<std::string>(), facts.base) << name;
        // Only the file's side is folded, so an upper-case digit in the table would fail here, as
        // it would against iid_text. If the file gains an interface whose table row leaves the IID
        // out, the row needs its IID filled in.
        EXPECT_EQ(lower(published.at("iid").get<std::string>()), facts.iid) << name;
        // Vector equality takes in both length and order, so a swapped, absent or additional name
        // fails. The table's views are copied into strings to give both sides the same type.
        EXPECT_EQ(published.at("methods").get<std::vector<std::string>>(),
                  std::vector<std::string>(facts.methods.begin(), facts.methods.end()))
            << name;
    }
    // Covers the reverse direction, an interface in the file that the table lacks. If the file
    // held 26 interfaces and the table only 25 of them, compared would end at 25 and this would
    // fail.
    EXPECT_EQ(compared, interfaces.size());
    // contains looks for an object key, so exports has to be a JSON object keyed by function name;
    // for an array it would be false for both names. Since the names come from the header's
    // constants, a renamed constant value has to agree with the file as well as with the literals
    // in the test above.
    for (const char* loader_export : {win::create_environment_export, win::browser_version_export})
        EXPECT_TRUE(sdk.at("exports").contains(loader_export)) << loader_export;
}

}  // namespace
}  // namespace ovelo
