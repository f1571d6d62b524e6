#include "shell/win/web_requests.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "host/assets.hpp"
#include "host/utf16_win.hpp"
#include "host/uri.hpp"
#include "shell/win/body_stream.hpp"
#include "shell/win/com_handler.hpp"
#include "shell/win/com_text.hpp"
#include "shell/win/request_body.hpp"
#include "shell/win/response_headers.hpp"

namespace ovelo::win {
namespace {

void check(HRESULT hr, const char* what) {
    if (FAILED(hr)) throw std::runtime_error(std::string(what) + ": " + hresult_text(hr));
}

std::optional<std::string> request_header(ICoreWebView2WebResourceRequest* request, const wchar_t* name) {
    ComPtr<ICoreWebView2HttpRequestHeaders> headers;
    if (FAILED(request->get_Headers(&headers)) || !headers) return std::nullopt;
    BOOL present = FALSE;
    if (FAILED(headers->Contains(name, &present)) || !present) return std::nullopt;
    LPWSTR value = nullptr;
    if (FAILED(headers->GetHeader(name, &value))) return std::nullopt;
    return take_co_task_text(value);
}

std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

// The UI thread's objects of one deferred request, released on the UI thread only.
struct Deferred {
    ComPtr<ICoreWebView2Environment> environment;
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
    ComPtr<ICoreWebView2Deferral> deferral;
};

// One page call in flight. The first completion wins; the answer travels to the UI thread and is dropped
// there when the view has gone meanwhile.
class PendingReply {
public:
    PendingReply(std::unique_ptr<Deferred> deferred, std::shared_ptr<UiQueue> ui, std::shared_ptr<bool> attached,
                 const Config& config, SliceStore& slices)
        : deferred_(std::move(deferred)),
          ui_(std::move(ui)),
          attached_(std::move(attached)),
          config_(config),
          slices_(slices),
          load_(slices.page_load()) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    ~PendingReply() {
        if (!deferred_ || ui_->on_ui_thread()) return;
        // Once the queue has closed they are left as they are: the process is ending, and COM objects of the
        // UI thread must not be released elsewhere.
        Deferred* objects = deferred_.release();
        ui_->post([objects] { delete objects; });
    }

    static void complete(const std::shared_ptr<PendingReply>& reply, Answer answer) {
        if (reply->answered_.exchange(true)) return;
        auto shared_answer = std::make_shared<Answer>(std::move(answer));
        reply->ui_->post([reply, shared_answer] {
            reply->send(answer_reply(reply->config_.bridge, std::move(*shared_answer), reply->slices_, reply->load_));
        });
    }

    // An upload step's reply, made on a pool thread.
    static void complete(const std::shared_ptr<PendingReply>& reply, Reply done) {
        if (reply->answered_.exchange(true)) return;
        auto shared_reply = std::make_shared<Reply>(std::move(done));
        reply->ui_->post([reply, shared_reply] { reply->send(std::move(*shared_reply)); });
    }

private:
    void send(Reply reply) {
        if (!*attached_) return;
        respond(deferred_->environment.Get(), deferred_->args.Get(), std::move(reply), config_.bridge.app_origin);
        deferred_->deferral->Complete();
    }

    std::unique_ptr<Deferred> deferred_;
    std::shared_ptr<UiQueue> ui_;
    std::shared_ptr<bool> attached_;  // read on the UI thread only
    const Config& config_;
    SliceStore& slices_;  // lives as long as the queue delivers, and answers are sent only from it
    const std::uint64_t load_;
    std::atomic<bool> answered_{false};
};

}  // namespace

void respond(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* args, Reply reply,
             std::string_view allow_origin) {
    const std::wstring headers = utf16_from_utf8(reply_headers(reply.content_type, allow_origin, reply.link));
    const std::wstring reason = utf16_from_utf8(reason_phrase(reply.status));
    ComPtr<IStream> body = make_body_stream(std::move(reply.body));
    ComPtr<ICoreWebView2WebResourceResponse> response;
    check(environment->CreateWebResourceResponse(body.Get(), reply.status, reason.c_str(), headers.c_str(), &response),
          "cannot create a response");
    check(args->put_Response(response.Get()), "cannot send a response");
}

WebRequests::WebRequests(const Config& config, WinShell& shell, std::shared_ptr<UiQueue> ui, Dispatcher dispatch)
    : config_(config), shell_(shell), ui_(std::move(ui)), dispatch_(std::move(dispatch)) {}

void WebRequests::attach(ICoreWebView2* view, ICoreWebView2Environment* environment, std::uintptr_t window,
                         std::string label) {
    environment_ = environment;
    window_ = window;
    label_ = std::move(label);
    *attached_ = true;
    const std::wstring pages = utf16_from_utf8(config_.bridge.app_origin + "/*");
    const std::wstring commands = utf16_from_utf8(config_.bridge.command_base + "*");
    for (const std::wstring& filter : {pages, commands})
        check(view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL),
              "cannot serve the page's requests");
    EventRegistrationToken token{};
    check(view->add_WebResourceRequested(
              make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
                  [this](ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) {
                      return on_request(sender, args);
                  })
                  .Get(),
              &token),
          "cannot serve the page's requests");
}

void WebRequests::detach() {
    *attached_ = false;
    attached_ = std::make_shared<bool>(false);
    environment_.Reset();
}

HRESULT WebRequests::on_request(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    LPWSTR raw_uri = nullptr;
    if (FAILED(args->get_Request(&request)) || FAILED(request->get_Uri(&raw_uri))) return S_OK;
    const auto uri = take_co_task_text(raw_uri);
    if (!uri) return S_OK;  // not an address of ours: left to the web view, which has nowhere to fetch it
    try {
        if (uri->starts_with(config_.bridge.command_base)) {
            serve_command(sender, args, request.Get(), *uri);
        } else if (origin_of(*uri) == config_.bridge.app_origin) {
            serve_asset(args, *uri);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot answer %s: %s\n", uri->c_str(), e.what());
        try {
            respond(environment_.Get(), args, error_reply(e.what()), config_.bridge.app_origin);
        } catch (const std::exception& again) {
            std::fprintf(stderr, "cannot answer %s at all: %s\n", uri->c_str(), again.what());
        }
    }
    return S_OK;
}

void WebRequests::serve_asset(ICoreWebView2WebResourceRequestedEventArgs* args, const std::string& uri) {
    AssetResponse asset = resolve_request(uri);
    respond(environment_.Get(), args, Reply{200, asset.content_type, std::move(asset.body), asset.link}, {});
}

void WebRequests::serve_command(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args,
                                ICoreWebView2WebResourceRequest* request, const std::string& uri) {
    const std::string& origin = config_.bridge.app_origin;
    LPWSTR raw_page = nullptr;
    const auto page = SUCCEEDED(sender->get_Source(&raw_page)) ? take_co_task_text(raw_page) : std::nullopt;
    const auto origin_header = request_header(request, L"Origin");
    const Caller caller{std::string_view(label_), view_of(origin_header), view_of(page)};
    if (!caller_allowed(config_.grant, caller)) {
        respond(environment_.Get(), args, error_reply(refused_caller_text), origin);
        return;
    }

    LPWSTR raw_method = nullptr;
    const auto method = SUCCEEDED(request->get_Method(&raw_method)) ? take_co_task_text(raw_method) : std::nullopt;
    if (method == "OPTIONS") {
        // A CORS preflight, should the web view send one before a call.
        const std::wstring headers = utf16_from_utf8(preflight_headers(origin));
        ComPtr<ICoreWebView2WebResourceResponse> response;
        check(environment_->CreateWebResourceResponse(nullptr, 200, L"OK", headers.c_str(), &response),
              "cannot create a response");
        check(args->put_Response(response.Get()), "cannot send a response");
        return;
    }

    const Route route = route_request(config_.bridge, uri);
    if (const auto* slice = std::get_if<SliceRoute>(&route)) {
        respond(environment_.Get(), args, slice_reply(slices_, *slice), origin);
        return;
    }
    if (const auto* release = std::get_if<ReleaseRoute>(&route)) {
        respond(environment_.Get(), args, release_reply(slices_, *release), origin);
        return;
    }
    if (std::holds_alternative<BadAddress>(route)) {
        respond(environment_.Get(), args, error_reply(bad_address_text), origin);
        return;
    }

    auto deferred = std::make_unique<Deferred>();
    deferred->environment = environment_;
    deferred->args = args;
    check(args->GetDeferral(&deferred->deferral), "cannot defer the answer");
    ComPtr<IStream> content;
    request->get_Content(&content);  // none for a call without a body
    auto body = std::make_shared<RequestBody>(content.Get());
    auto reply = std::make_shared<PendingReply>(std::move(deferred), ui_, attached_, config_, slices_);
    if (std::holds_alternative<UploadRoute>(route)) {
        // Routed again in the task, from an address of its own: the route views this request's.
        shell_.spawn([this, reply, body, address = uri, load = uploads_.page_load()] {
            Reply done = error_reply(bad_address_text);
            try {
                const std::string piece = body->read();  // a few MiB at most, as the bridge sends them
                std::size_t at = 0;
                const BodyReader read = [&](std::uint8_t* into, std::size_t room) {
                    const std::size_t count = std::min(room, piece.size() - at);
                    std::copy_n(piece.data() + at, count, reinterpret_cast<char*>(into));
                    at += count;
                    return count;
                };
                done =
                    upload_reply(uploads_, std::get<UploadRoute>(route_request(config_.bridge, address)), load, read);
            } catch (const std::exception& e) {
                done = error_reply(e.what());
            }
            PendingReply::complete(reply, std::move(done));
        });
        return;
    }
    Call call;
    call.name = std::get<CommandRoute>(route).name;
    call.window = window_;
    call.respond = [reply](Answer answer) { PendingReply::complete(reply, std::move(answer)); };
    give_uploads(call, uploads_);

    // The body is read off the UI thread; the call is dispatched back on it.
    try {
        shell_.spawn([this, body, call]() mutable {
            try {
                call.args = body->read();
            } catch (const std::exception& e) {
                call.respond(ErrorResult{e.what()});
                return;
            }
            auto owned = std::make_shared<Call>(std::move(call));
            ui_->post([this, owned] { dispatch(std::move(*owned)); });
        });
    } catch (const std::exception& e) {
        call.respond(ErrorResult{e.what()});
    }
}

void WebRequests::dispatch(Call call) { dispatch_call(dispatch_, std::move(call), shell_); }

}  // namespace ovelo::win
