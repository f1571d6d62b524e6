#include "objects.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "ui_post.hpp"

namespace stand_in {

LiveCount environments("environment"), controllers("controller"), views("view"), settings_objects("settings"),
    requests("request"), request_args("request-args"), responses("response"), deferrals("deferral"),
    contents("content");

namespace {

ViewState* newest_view = nullptr;
int next_view_id = 1;

#define UNUSED_METHOD(name, ...)                           \
    HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { \
        record(std::string("unexpected method=") + #name); \
        return E_NOTIMPL;                                  \
    }

// --- Settings ----------------------------------------------------------------------------------------------

class Settings final : public ComObject<ICoreWebView2Settings>, Counted<settings_objects> {
public:
    explicit Settings(std::shared_ptr<ViewState> state) : state_(std::move(state)) {}
    HRESULT put(const char* name, BOOL value) {
        state_->called("settings", std::string(name) + "=" + (value ? "1" : "0"));
        return S_OK;
    }
    HRESULT get(BOOL* value) {
        if (value) *value = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* v) override { return get(v); }
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL v) override { return put("IsScriptEnabled", v); }
    HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* v) override { return get(v); }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override { return put("IsWebMessageEnabled", v); }
    HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* v) override { return get(v); }
    HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL v) override {
        return put("AreDefaultScriptDialogsEnabled", v);
    }
    HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* v) override { return get(v); }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override { return put("IsStatusBarEnabled", v); }
    HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* v) override { return get(v); }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override { return put("AreDevToolsEnabled", v); }
    HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* v) override { return get(v); }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL v) override {
        return put("AreDefaultContextMenusEnabled", v);
    }
    HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* v) override { return get(v); }
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL v) override { return put("AreHostObjectsAllowed", v); }
    HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* v) override { return get(v); }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override { return put("IsZoomControlEnabled", v); }
    HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* v) override { return get(v); }
    HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL v) override {
        return put("IsBuiltInErrorPageEnabled", v);
    }

private:
    std::shared_ptr<ViewState> state_;
};

// --- Requests ----------------------------------------------------------------------------------------------

// A request's body as the engine hands it over: an object of the UI thread's apartment, which reaches
// another thread only marshalled. Each read's size is recorded.
class Content final : public ComObject<IStream, &IID_ISequentialStream>, Counted<contents> {
public:
    Content(int id, std::string bytes) : id_(id), bytes_(std::move(bytes)) {}
    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG size, ULONG* read) override {
        record("content-read id=" + std::to_string(id_) + " size=" + std::to_string(size) +
               " ui=" + (on_ui_thread() ? "1" : "0"));
        const std::size_t count = std::min<std::size_t>(size, bytes_.size() - at_);
        std::memcpy(into, bytes_.data() + at_, count);
        at_ += count;
        if (read) *read = static_cast<ULONG>(count);
        return count == size ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = bytes_.size();
        return S_OK;
    }
    UNUSED_METHOD(Write, const void*, ULONG, ULONG*)
    UNUSED_METHOD(Seek, LARGE_INTEGER, DWORD, ULARGE_INTEGER*)
    UNUSED_METHOD(SetSize, ULARGE_INTEGER)
    UNUSED_METHOD(CopyTo, IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*)
    UNUSED_METHOD(Commit, DWORD)
    UNUSED_METHOD(Revert)
    UNUSED_METHOD(LockRegion, ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
    UNUSED_METHOD(UnlockRegion, ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
    UNUSED_METHOD(Clone, IStream**)

private:
    int id_;
    std::string bytes_;
    std::size_t at_ = 0;
};

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

class RequestHeaders final : public ComObject<ICoreWebView2HttpRequestHeaders> {
public:
    explicit RequestHeaders(const HeaderList& headers) : headers_(headers) {}
    const std::wstring* find(LPCWSTR name) const {
        for (const auto& [key, value] : headers_)
            if (_wcsicmp(key.c_str(), name) == 0) return &value;
        return nullptr;
    }
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
        const auto* found = find(name);
        if (!found) return E_INVALIDARG;
        *value = co_task_text(*found);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override {
        *contains = find(name) != nullptr;
        return S_OK;
    }
    UNUSED_METHOD(GetHeaders, LPCWSTR, ICoreWebView2HttpHeadersCollectionIterator**)
    UNUSED_METHOD(SetHeader, LPCWSTR, LPCWSTR)
    UNUSED_METHOD(RemoveHeader, LPCWSTR)
    UNUSED_METHOD(GetIterator, ICoreWebView2HttpHeadersCollectionIterator**)

private:
    const HeaderList& headers_;  // the request's; it holds this object
};

class Request final : public ComObject<ICoreWebView2WebResourceRequest>, Counted<requests> {
public:
    Request(int id, std::wstring method, std::wstring uri, HeaderList headers, std::string body)
        : method_(std::move(method)), uri_(std::move(uri)), headers_(std::move(headers)) {
        adopt(header_object_, new RequestHeaders(headers_));
        if (!body.empty()) adopt(content_, new Content(id, std::move(body)));
    }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = co_task_text(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
        *method = co_task_text(method_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
        *content = content_.Get();
        if (*content) (*content)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
        return header_object_.CopyTo(headers);
    }
    UNUSED_METHOD(put_Uri, LPCWSTR)
    UNUSED_METHOD(put_Method, LPCWSTR)
    UNUSED_METHOD(put_Content, IStream*)

private:
    std::wstring method_;
    std::wstring uri_;
    HeaderList headers_;
    ComPtr<ICoreWebView2HttpRequestHeaders> header_object_;
    ComPtr<IStream> content_;
};

class Deferral final : public ComObject<ICoreWebView2Deferral>, Counted<deferrals> {
public:
    explicit Deferral(std::shared_ptr<Exchange> exchange) : exchange_(std::move(exchange)) {}
    HRESULT STDMETHODCALLTYPE Complete() override {
        Exchange& exchange = *exchange_;
        ++exchange.completions;
        record("deferral-complete id=" + std::to_string(exchange.id) +
               " count=" + std::to_string(exchange.completions) + " ui=" + (on_ui_thread() ? "1" : "0"));
        if (exchange.completions == 1 && exchange.finished) {
            auto held = exchange_;
            post([held] {
                if (held->finished) std::exchange(held->finished, nullptr)(*held);
            });
        }
        return S_OK;
    }

private:
    std::shared_ptr<Exchange> exchange_;
};

class RequestArgs final : public ComObject<ICoreWebView2WebResourceRequestedEventArgs>, Counted<request_args> {
public:
    RequestArgs(std::shared_ptr<Exchange> exchange, ComPtr<ICoreWebView2WebResourceRequest> request)
        : exchange_(std::move(exchange)), request_(std::move(request)) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
        return request_.CopyTo(request);
    }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
        return exchange_->response.CopyTo(response);
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
        record("put-response id=" + std::to_string(exchange_->id) + " ui=" + (on_ui_thread() ? "1" : "0"));
        if (exchange_->failing_responses > 0) {
            --exchange_->failing_responses;
            record("put-response-failed id=" + std::to_string(exchange_->id));
            return E_FAIL;
        }
        exchange_->response = response;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        exchange_->deferred = true;
        record("deferral-taken id=" + std::to_string(exchange_->id));
        *deferral = new Deferral(exchange_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
        *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH;
        return S_OK;
    }

private:
    std::shared_ptr<Exchange> exchange_;
    ComPtr<ICoreWebView2WebResourceRequest> request_;
};

// --- Responses ---------------------------------------------------------------------------------------------

class Response final : public ComObject<ICoreWebView2WebResourceResponse>, Counted<responses> {
public:
    Response(IStream* content, int status, std::wstring reason, std::wstring headers)
        : content_(content), status_(status), reason_(std::move(reason)), headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override { return content_.CopyTo(content); }
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
        *status = status_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override {
        *reason = co_task_text(reason_);
        return S_OK;
    }
    UNUSED_METHOD(put_Content, IStream*)
    UNUSED_METHOD(get_Headers, ICoreWebView2HttpResponseHeaders**)
    UNUSED_METHOD(put_StatusCode, int)
    UNUSED_METHOD(put_ReasonPhrase, LPCWSTR)

    const std::wstring& header_block() const { return headers_; }

private:
    ComPtr<IStream> content_;
    int status_;
    std::wstring reason_;
    std::wstring headers_;
};

// --- Navigation, new windows, failures ---------------------------------------------------------------------

class Navigation final : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
public:
    Navigation(std::wstring uri, bool user) : uri_(std::move(uri)), user_(user) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = co_task_text(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override {
        *user = user_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) override {
        *redirected = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
        *cancel = cancel_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancel_ = cancel;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
        *id = 1;
        return S_OK;
    }
    UNUSED_METHOD(get_RequestHeaders, ICoreWebView2HttpRequestHeaders**)

private:
    std::wstring uri_;
    bool user_;
    BOOL cancel_ = FALSE;
};

class NewWindow final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
public:
    NewWindow(std::wstring uri, bool user) : uri_(std::move(uri)), user_(user) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = co_task_text(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        handled_ = handled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
        *handled = handled_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override {
        *user = user_;
        return S_OK;
    }
    UNUSED_METHOD(put_NewWindow, ICoreWebView2*)
    UNUSED_METHOD(get_NewWindow, ICoreWebView2**)
    UNUSED_METHOD(GetDeferral, ICoreWebView2Deferral**)
    UNUSED_METHOD(get_WindowFeatures, ICoreWebView2WindowFeatures**)

private:
    std::wstring uri_;
    bool user_;
    BOOL handled_ = FALSE;
};

class ProcessFailure final : public ComObject<ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit ProcessFailure(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
        *kind = kind_;
        return S_OK;
    }

private:
    COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

// An object whose IID the shell's declarations leave out, since the shell never asks for it: it answers
// IUnknown only.
template <typename Interface>
class UnknownOnly : public Interface {
public:
    UnknownOnly() = default;
    UnknownOnly(const UnknownOnly&) = delete;
    UnknownOnly& operator=(const UnknownOnly&) = delete;
    virtual ~UnknownOnly() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = iid == __uuidof(IUnknown) ? static_cast<IUnknown*>(this) : nullptr;
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};

// --- Keys ---------------------------------------------------------------------------------------------------

class KeyPress final : public UnknownOnly<ICoreWebView2AcceleratorKeyPressedEventArgs> {
public:
    explicit KeyPress(UINT key) : key_(key) {}
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(int* kind) override {
        *kind = 0;  // a key going down
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override {
        *key = key_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
        *handled = handled_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        handled_ = handled;
        return S_OK;
    }
    UNUSED_METHOD(get_KeyEventLParam, INT*)
    UNUSED_METHOD(get_PhysicalKeyStatus, COREWEBVIEW2_PHYSICAL_KEY_STATUS*)

private:
    UINT key_;
    BOOL handled_ = FALSE;
};

// --- The context menu -------------------------------------------------------------------------------------

class MenuItem final : public UnknownOnly<ICoreWebView2ContextMenuItem> {
public:
    explicit MenuItem(std::wstring name) : name_(std::move(name)) {}
    const std::wstring& name() const { return name_; }
    HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override {
        *name = co_task_text(name_);
        return S_OK;
    }
    UNUSED_METHOD(get_Label, LPWSTR*)
    UNUSED_METHOD(get_CommandId, INT32*)
    UNUSED_METHOD(get_ShortcutKeyDescription, LPWSTR*)
    UNUSED_METHOD(get_Icon, IStream**)
    UNUSED_METHOD(get_Kind, int*)
    UNUSED_METHOD(put_IsEnabled, BOOL)
    UNUSED_METHOD(get_IsEnabled, BOOL*)
    UNUSED_METHOD(put_IsChecked, BOOL)
    UNUSED_METHOD(get_IsChecked, BOOL*)
    UNUSED_METHOD(get_Children, ICoreWebView2ContextMenuItemCollection**)
    UNUSED_METHOD(add_CustomItemSelected, ICoreWebView2CustomItemSelectedEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_CustomItemSelected, EventRegistrationToken)

private:
    std::wstring name_;
};

class MenuItems final : public ComObject<ICoreWebView2ContextMenuItemCollection> {
public:
    explicit MenuItems(const std::vector<std::wstring>& names) {
        for (const auto& name : names) {
            ComPtr<ICoreWebView2ContextMenuItem> item;
            adopt(item, new MenuItem(name));
            items_.push_back(item);
        }
    }
    HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) override {
        *count = static_cast<UINT32>(items_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, ICoreWebView2ContextMenuItem** item) override {
        if (index >= items_.size()) return E_INVALIDARG;
        return items_[index].CopyTo(item);
    }
    HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32 index) override {
        if (index >= items_.size()) return E_INVALIDARG;
        items_.erase(items_.begin() + index);
        return S_OK;
    }
    UNUSED_METHOD(InsertValueAtIndex, UINT32, ICoreWebView2ContextMenuItem*)

    std::vector<std::wstring> names() const {
        std::vector<std::wstring> names;
        for (const auto& item : items_) names.push_back(static_cast<MenuItem*>(item.Get())->name());
        return names;
    }

private:
    std::vector<ComPtr<ICoreWebView2ContextMenuItem>> items_;
};

class MenuRequest final : public ComObject<ICoreWebView2ContextMenuRequestedEventArgs> {
public:
    explicit MenuRequest(ComPtr<ICoreWebView2ContextMenuItemCollection> items) : items_(std::move(items)) {}
    HRESULT STDMETHODCALLTYPE get_MenuItems(ICoreWebView2ContextMenuItemCollection** items) override {
        return items_.CopyTo(items);
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        handled_ = handled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
        *handled = handled_;
        return S_OK;
    }
    UNUSED_METHOD(get_ContextMenuTarget, ICoreWebView2ContextMenuTarget**)
    UNUSED_METHOD(get_Location, POINT*)
    UNUSED_METHOD(put_SelectedCommandId, INT32)
    UNUSED_METHOD(get_SelectedCommandId, INT32*)
    UNUSED_METHOD(GetDeferral, ICoreWebView2Deferral**)

private:
    ComPtr<ICoreWebView2ContextMenuItemCollection> items_;
    BOOL handled_ = FALSE;
};

// --- The web view ------------------------------------------------------------------------------------------

class View final : public ComObject<ICoreWebView2_11>, Counted<views> {
public:
    explicit View(std::shared_ptr<ViewState> state) : state_(std::move(state)) {}

    HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override {
        state_->called("add_ContextMenuRequested");
        state_->context_menu = handler;
        token->value = 5;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(EventRegistrationToken) override {
        state_->called("remove_ContextMenuRequested");
        state_->context_menu.Reset();
        return S_OK;
    }
    UNUSED_METHOD(add_WebResourceResponseReceived, ICoreWebView2WebResourceResponseReceivedEventHandler*,
                  EventRegistrationToken*)
    UNUSED_METHOD(remove_WebResourceResponseReceived, EventRegistrationToken)
    UNUSED_METHOD(NavigateWithWebResourceRequest, ICoreWebView2WebResourceRequest*)
    UNUSED_METHOD(add_DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_DOMContentLoaded, EventRegistrationToken)
    UNUSED_METHOD(get_CookieManager, ICoreWebView2CookieManager**)
    UNUSED_METHOD(get_Environment, ICoreWebView2Environment**)
    UNUSED_METHOD(TrySuspend, ICoreWebView2TrySuspendCompletedHandler*)
    UNUSED_METHOD(Resume)
    UNUSED_METHOD(get_IsSuspended, BOOL*)
    UNUSED_METHOD(SetVirtualHostNameToFolderMapping, LPCWSTR, LPCWSTR, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND)
    UNUSED_METHOD(ClearVirtualHostNameToFolderMapping, LPCWSTR)
    UNUSED_METHOD(add_FrameCreated, ICoreWebView2FrameCreatedEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_FrameCreated, EventRegistrationToken)
    UNUSED_METHOD(add_DownloadStarting, ICoreWebView2DownloadStartingEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_DownloadStarting, EventRegistrationToken)
    UNUSED_METHOD(add_ClientCertificateRequested, ICoreWebView2ClientCertificateRequestedEventHandler*,
                  EventRegistrationToken*)
    UNUSED_METHOD(remove_ClientCertificateRequested, EventRegistrationToken)
    UNUSED_METHOD(OpenTaskManagerWindow)
    UNUSED_METHOD(PrintToPdf, LPCWSTR, ICoreWebView2PrintSettings*, ICoreWebView2PrintToPdfCompletedHandler*)
    UNUSED_METHOD(add_IsMutedChanged, ICoreWebView2IsMutedChangedEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_IsMutedChanged, EventRegistrationToken)
    UNUSED_METHOD(get_IsMuted, BOOL*)
    UNUSED_METHOD(put_IsMuted, BOOL)
    UNUSED_METHOD(add_IsDocumentPlayingAudioChanged, ICoreWebView2IsDocumentPlayingAudioChangedEventHandler*,
                  EventRegistrationToken*)
    UNUSED_METHOD(remove_IsDocumentPlayingAudioChanged, EventRegistrationToken)
    UNUSED_METHOD(get_IsDocumentPlayingAudio, BOOL*)
    UNUSED_METHOD(add_IsDefaultDownloadDialogOpenChanged, ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler*,
                  EventRegistrationToken*)
    UNUSED_METHOD(remove_IsDefaultDownloadDialogOpenChanged, EventRegistrationToken)
    UNUSED_METHOD(get_IsDefaultDownloadDialogOpen, BOOL*)
    UNUSED_METHOD(OpenDefaultDownloadDialog)
    UNUSED_METHOD(CloseDefaultDownloadDialog)
    UNUSED_METHOD(get_DefaultDownloadDialogCornerAlignment, int*)
    UNUSED_METHOD(put_DefaultDownloadDialogCornerAlignment, int)
    UNUSED_METHOD(get_DefaultDownloadDialogMargin, POINT*)
    UNUSED_METHOD(put_DefaultDownloadDialogMargin, POINT)
    UNUSED_METHOD(add_BasicAuthenticationRequested, ICoreWebView2BasicAuthenticationRequestedEventHandler*,
                  EventRegistrationToken*)
    UNUSED_METHOD(remove_BasicAuthenticationRequested, EventRegistrationToken)
    UNUSED_METHOD(CallDevToolsProtocolMethodForSession, LPCWSTR, LPCWSTR, LPCWSTR,
                  ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*)

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
        state_->called("get_Settings");
        *settings = new Settings(state_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
        state_->called("get_Source");
        *uri = co_task_text(state_->source);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        const std::wstring target = take_text(uri);
        state_->called("Navigate", "uri=" + field(target));
        auto state = state_;
        post([state, target] {
            if (state->closed) return;
            auto args = make_navigation(target, false);
            if (state->navigation_starting) state->navigation_starting->Invoke(state->view.Get(), args.Get());
            if (navigation_cancelled(args.Get())) {
                record("navigation-cancelled uri=" + field(target));
                return;
            }
            state->source = target;
            on_page_navigated(*state);
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
        state_->called("NavigateToString", "html=" + field(take_text(html)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        state_->called("add_NavigationStarting");
        state_->navigation_starting = handler;
        token->value = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                          EventRegistrationToken* token) override {
        state_->called("add_FrameNavigationStarting");
        state_->frame_navigation_starting = handler;
        token->value = 2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken* token) override {
        state_->called("add_ProcessFailed");
        state_->process_failed = handler;
        token->value = 3;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
        state_->script = take_text(script);
        state_->called("AddScriptToExecuteOnDocumentCreated", "length=" + std::to_string(state_->script.size()));
        ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> held(handler);
        post([held] { held->Invoke(S_OK, L"script-1"); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler*) override {
        state_->called("ExecuteScript", "script=" + field(take_text(script)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reload() override {
        state_->called("Reload");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        state_->called("add_NewWindowRequested");
        state_->new_window = handler;
        token->value = 4;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override {
        state_->called("add_WebResourceRequested");
        static int next = 10;
        token->value = next;
        state_->requested[next++] = handler;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override {
        state_->called("remove_WebResourceRequested");
        state_->requested.erase(static_cast<int>(token.value));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        state_->called("AddWebResourceRequestedFilter",
                       "uri=" + field(take_text(uri)) + " context=" + std::to_string(context));
        state_->filters.push_back(take_text(uri));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override {
        state_->called("remove_NavigationStarting");
        state_->navigation_starting.Reset();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken) override {
        state_->called("remove_FrameNavigationStarting");
        state_->frame_navigation_starting.Reset();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override {
        state_->called("remove_ProcessFailed");
        state_->process_failed.Reset();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override {
        state_->called("remove_NewWindowRequested");
        state_->new_window.Reset();
        return S_OK;
    }

    UNUSED_METHOD(add_ContentLoading, ICoreWebView2ContentLoadingEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_ContentLoading, EventRegistrationToken)
    UNUSED_METHOD(add_SourceChanged, ICoreWebView2SourceChangedEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_SourceChanged, EventRegistrationToken)
    UNUSED_METHOD(add_HistoryChanged, ICoreWebView2HistoryChangedEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_HistoryChanged, EventRegistrationToken)
    UNUSED_METHOD(add_NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_NavigationCompleted, EventRegistrationToken)
    UNUSED_METHOD(add_FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_FrameNavigationCompleted, EventRegistrationToken)
    UNUSED_METHOD(add_ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_ScriptDialogOpening, EventRegistrationToken)
    UNUSED_METHOD(add_PermissionRequested, ICoreWebView2PermissionRequestedEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_PermissionRequested, EventRegistrationToken)
    UNUSED_METHOD(RemoveScriptToExecuteOnDocumentCreated, LPCWSTR)
    UNUSED_METHOD(CapturePreview, COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                  ICoreWebView2CapturePreviewCompletedHandler*)
    UNUSED_METHOD(PostWebMessageAsJson, LPCWSTR)
    UNUSED_METHOD(PostWebMessageAsString, LPCWSTR)
    UNUSED_METHOD(add_WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_WebMessageReceived, EventRegistrationToken)
    UNUSED_METHOD(CallDevToolsProtocolMethod, LPCWSTR, LPCWSTR,
                  ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*)
    UNUSED_METHOD(get_BrowserProcessId, UINT32*)
    UNUSED_METHOD(get_CanGoBack, BOOL*)
    UNUSED_METHOD(get_CanGoForward, BOOL*)
    UNUSED_METHOD(GoBack)
    UNUSED_METHOD(GoForward)
    UNUSED_METHOD(GetDevToolsProtocolEventReceiver, LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**)
    UNUSED_METHOD(Stop)
    UNUSED_METHOD(add_DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_DocumentTitleChanged, EventRegistrationToken)
    UNUSED_METHOD(get_DocumentTitle, LPWSTR*)
    UNUSED_METHOD(AddHostObjectToScript, LPCWSTR, VARIANT*)
    UNUSED_METHOD(RemoveHostObjectFromScript, LPCWSTR)
    UNUSED_METHOD(OpenDevToolsWindow)
    UNUSED_METHOD(add_ContainsFullScreenElementChanged, ICoreWebView2ContainsFullScreenElementChangedEventHandler*,
                  EventRegistrationToken*)
    UNUSED_METHOD(remove_ContainsFullScreenElementChanged, EventRegistrationToken)
    UNUSED_METHOD(get_ContainsFullScreenElement, BOOL*)
    UNUSED_METHOD(RemoveWebResourceRequestedFilter, LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT)
    UNUSED_METHOD(add_WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_WindowCloseRequested, EventRegistrationToken)

protected:
    // The versions before _11 whose IIDs the shell knows.
    HRESULT query_more(REFIID iid, void** out) override {
        if (iid != __uuidof(ICoreWebView2) && iid != __uuidof(ICoreWebView2_2) && iid != __uuidof(ICoreWebView2_3))
            return E_NOINTERFACE;
        *out = static_cast<ICoreWebView2_11*>(this);
        AddRef();
        return S_OK;
    }

private:
    std::shared_ptr<ViewState> state_;
};

// --- The controller ----------------------------------------------------------------------------------------

class Controller final : public ComObject<ICoreWebView2Controller>, Counted<controllers> {
public:
    explicit Controller(std::shared_ptr<ViewState> state) : state_(std::move(state)) {}

    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        state_->called("put_Bounds", "width=" + std::to_string(bounds.right - bounds.left) +
                                         " height=" + std::to_string(bounds.bottom - bounds.top));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
        state_->called("MoveFocus", "reason=" + std::to_string(reason));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        state_->called("NotifyParentWindowPositionChanged");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        state_->called("Close");
        state_->closed = true;
        // A closed view lets go of what it was handed, as the real one does.
        state_->requested.clear();
        state_->navigation_starting.Reset();
        state_->frame_navigation_starting.Reset();
        state_->new_window.Reset();
        state_->process_failed.Reset();
        state_->context_menu.Reset();
        state_->accelerator_key.Reset();
        state_->view.Reset();
        state_->controller.Reset();
        state_->environment.Reset();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
        state_->called("get_CoreWebView2");
        return state_->view.CopyTo(view);
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
        state_->called("put_IsVisible", std::string("visible=") + (visible ? "1" : "0"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                        EventRegistrationToken* token) override {
        state_->called("add_AcceleratorKeyPressed");
        state_->accelerator_key = handler;
        token->value = 6;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override {
        *parent = state_->parent;
        return S_OK;
    }
    UNUSED_METHOD(get_IsVisible, BOOL*)
    UNUSED_METHOD(get_Bounds, RECT*)
    UNUSED_METHOD(get_ZoomFactor, double*)
    UNUSED_METHOD(put_ZoomFactor, double)
    UNUSED_METHOD(add_ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_ZoomFactorChanged, EventRegistrationToken)
    UNUSED_METHOD(SetBoundsAndZoomFactor, RECT, double)
    UNUSED_METHOD(add_MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_MoveFocusRequested, EventRegistrationToken)
    UNUSED_METHOD(add_GotFocus, ICoreWebView2FocusChangedEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_GotFocus, EventRegistrationToken)
    UNUSED_METHOD(add_LostFocus, ICoreWebView2FocusChangedEventHandler*, EventRegistrationToken*)
    UNUSED_METHOD(remove_LostFocus, EventRegistrationToken)
    UNUSED_METHOD(remove_AcceleratorKeyPressed, EventRegistrationToken)
    UNUSED_METHOD(put_ParentWindow, HWND)

private:
    std::shared_ptr<ViewState> state_;
};

// --- The environment ---------------------------------------------------------------------------------------

class Environment final : public ComObject<ICoreWebView2Environment>, Counted<environments> {
public:
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        record("call method=CreateCoreWebView2Controller ui=" + std::string(on_ui_thread() ? "1" : "0"));
        auto state = std::make_shared<ViewState>();
        state->id = next_view_id++;
        state->parent = parent;
        state->environment = this;
        adopt(state->view, new View(state));
        adopt(state->controller, new Controller(state));
        newest_view = state.get();
        ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> held(handler);
        post([state, held] {
            ComPtr<ICoreWebView2Controller> controller = state->controller;  // the state drops it at Close
            held->Invoke(S_OK, controller.Get());
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override {
        *response = new Response(content, status, take_text(reason), take_text(headers));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override {
        *version = co_task_text(L"120.0.2210.91");
        return S_OK;
    }
    UNUSED_METHOD(add_NewBrowserVersionAvailable, ICoreWebView2NewBrowserVersionAvailableEventHandler*,
                  EventRegistrationToken*)
    UNUSED_METHOD(remove_NewBrowserVersionAvailable, EventRegistrationToken)
};

}  // namespace

std::wstring take_text(LPCWSTR text) { return text ? std::wstring(text) : std::wstring(); }

LPWSTR co_task_text(std::wstring_view text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = L'\0';
    return copy;
}

void ViewState::called(const char* method, const std::string& detail) {
    std::string line = std::string(closed ? "after-close" : "call") + " method=" + method +
                       " view=" + std::to_string(id) + " ui=" + (on_ui_thread() ? "1" : "0");
    if (!detail.empty()) line += " " + detail;
    record(line);
}

ViewState* current_view() { return newest_view; }

ComPtr<ICoreWebView2WebResourceRequestedEventArgs> make_request(std::shared_ptr<Exchange> exchange, std::wstring method,
                                                                std::wstring uri, HeaderList headers,
                                                                std::string body) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    adopt(request, new Request(exchange->id, std::move(method), std::move(uri), std::move(headers), std::move(body)));
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
    adopt(args, new RequestArgs(std::move(exchange), std::move(request)));
    return args;
}

ResponseFacts facts_of(ICoreWebView2WebResourceResponse* response) {
    auto* ours = static_cast<Response*>(response);  // only the engine makes responses
    ResponseFacts facts;
    ours->get_StatusCode(&facts.status);
    LPWSTR reason = nullptr;
    ours->get_ReasonPhrase(&reason);
    facts.reason = take_text(reason);
    CoTaskMemFree(reason);
    facts.headers = ours->header_block();
    ComPtr<IStream> content;
    ours->get_Content(&content);
    facts.content = content.Get();
    return facts;
}

ComPtr<ICoreWebView2Environment> make_environment() {
    ComPtr<ICoreWebView2Environment> environment;
    adopt(environment, new Environment());
    return environment;
}

ComPtr<ICoreWebView2NavigationStartingEventArgs> make_navigation(std::wstring uri, bool user_initiated) {
    ComPtr<ICoreWebView2NavigationStartingEventArgs> args;
    adopt(args, new Navigation(std::move(uri), user_initiated));
    return args;
}

bool navigation_cancelled(ICoreWebView2NavigationStartingEventArgs* args) {
    BOOL cancel = FALSE;
    args->get_Cancel(&cancel);
    return cancel != FALSE;
}

ComPtr<ICoreWebView2NewWindowRequestedEventArgs> make_new_window(std::wstring uri, bool user_initiated) {
    ComPtr<ICoreWebView2NewWindowRequestedEventArgs> args;
    adopt(args, new NewWindow(std::move(uri), user_initiated));
    return args;
}

bool new_window_handled(ICoreWebView2NewWindowRequestedEventArgs* args) {
    BOOL handled = FALSE;
    args->get_Handled(&handled);
    return handled != FALSE;
}

bool press_key(ViewState& view, UINT key, bool control) {
    // The thread's keyboard state is what a handler reads the modifiers from.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = control ? 0x80 : 0;
    SetKeyboardState(keys);
    ComPtr<ICoreWebView2AcceleratorKeyPressedEventArgs> args;
    adopt(args, new KeyPress(key));
    if (view.accelerator_key) view.accelerator_key->Invoke(view.controller.Get(), args.Get());
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    BOOL handled = FALSE;
    args->get_Handled(&handled);
    return handled != FALSE;
}

std::vector<std::wstring> show_context_menu(ViewState& view, const std::vector<std::wstring>& names) {
    ComPtr<ICoreWebView2ContextMenuItemCollection> items;
    adopt(items, new MenuItems(names));
    ComPtr<ICoreWebView2ContextMenuRequestedEventArgs> args;
    adopt(args, new MenuRequest(items));
    if (view.context_menu) view.context_menu->Invoke(view.view.Get(), args.Get());
    return static_cast<MenuItems*>(items.Get())->names();
}

ComPtr<ICoreWebView2ProcessFailedEventArgs> make_process_failure(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    ComPtr<ICoreWebView2ProcessFailedEventArgs> args;
    adopt(args, new ProcessFailure(kind));
    return args;
}

}  // namespace stand_in
