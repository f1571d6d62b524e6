#include "shell/win/web_requests.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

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

// A header that is absent, cannot be read or is not valid text gives none in each case, so the
// caller sees no difference between them.
std::optional<std::string> request_header(ICoreWebView2WebResourceRequest* request, const wchar_t* name) {
    ComPtr<ICoreWebView2HttpRequestHeaders> headers;
    if (FAILED(request->get_Headers(&headers)) || !headers) return std::nullopt;
    BOOL present = FALSE;
    if (FAILED(headers->Contains(name, &present)) || !present) return std::nullopt;
    LPWSTR value = nullptr;
    if (FAILED(headers->GetHeader(name, &value))) return std::nullopt;
    return take_co_task_text(value);
}

// The view points into text, so text must outlive it; serve_command keeps the strings as locals
// for as long as it uses the views.
std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

}  // namespace

// One deferred request's answer: its objects of the UI thread, and the deferral completed exactly once,
// with a response or, when that cannot be sent, an error. UI thread only, its destruction included.
class DeferredAnswer {
public:
    DeferredAnswer(ComPtr<ICoreWebView2Environment> environment,
                   ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args, ComPtr<ICoreWebView2Deferral> deferral,
                   std::string allow_origin)
        : environment_(std::move(environment)),
          args_(std::move(args)),
          deferral_(std::move(deferral)),
          allow_origin_(std::move(allow_origin)) {}
    DeferredAnswer(const DeferredAnswer&) = delete;
    DeferredAnswer& operator=(const DeferredAnswer&) = delete;
    ~DeferredAnswer() { finish(error_reply(k_dropped_text)); }

    void finish(Reply reply) noexcept {
        if (!deferral_) return;
        try {
            respond(environment_.Get(), args_.Get(), std::move(reply), allow_origin_);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot send a call's answer: %s\n", e.what());
            try {
                respond(environment_.Get(), args_.Get(), error_reply(e.what()), allow_origin_);
            } catch (const std::exception& again) {
                std::fprintf(stderr, "cannot send a call's error either: %s\n", again.what());
            }
        }
        const HRESULT completed = deferral_->Complete();
        if (FAILED(completed)) std::fprintf(stderr, "cannot complete a call: %s\n", hresult_text(completed).c_str());
        deferral_.Reset();
        args_.Reset();
        environment_.Reset();
    }

    static constexpr char k_dropped_text[] = "the call was dropped";

private:
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args_;
    ComPtr<ICoreWebView2Deferral> deferral_;
    std::string allow_origin_;
};

namespace {

// One page call in flight, answered from any thread. The first completion wins; the answer travels to the
// UI thread and goes out there unless the view has gone meanwhile (which answered it already). A call
// nobody answered is answered with an error once the last holder lets go.
class PendingReply {
public:
    PendingReply(std::shared_ptr<RequestContext> context, std::uint64_t call)
        : context_(std::move(context)), call_(call), load_(context_->slices.page_load()) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        if (!answered_.exchange(true)) deliver(context_, call_, load_, ErrorResult{"the call was not answered"});
    }

    static void complete(const std::shared_ptr<PendingReply>& reply, Answer answer) {
        if (reply->answered_.exchange(true)) return;
        deliver(reply->context_, reply->call_, reply->load_, std::move(answer));
    }

    // An upload step's reply, made whole on a pool thread.
    static void complete(const std::shared_ptr<PendingReply>& reply, Reply done) {
        if (reply->answered_.exchange(true)) return;
        auto shared_reply = std::make_shared<Reply>(std::move(done));
        finish_on_ui(reply->context_, reply->call_,
                     [shared_reply](RequestContext&) { return std::move(*shared_reply); });
    }

private:
    static void deliver(const std::shared_ptr<RequestContext>& context, std::uint64_t call, std::uint64_t load,
                        Answer answer) {
        auto shared_answer = std::make_shared<Answer>(std::move(answer));
        finish_on_ui(context, call, [shared_answer, load](RequestContext& on_ui) {
            return answer_reply(on_ui.bridge, std::move(*shared_answer), on_ui.slices, load);
        });
    }

    // Makes the reply on the UI thread and finishes the call's deferral with it, unless its view closed and
    // answered it already.
    template <typename MakeReply>
    static void finish_on_ui(const std::shared_ptr<RequestContext>& context, std::uint64_t call, MakeReply make) {
        context->ui->post([context, call, make = std::move(make)]() mutable {
            const auto found = context->open.find(call);
            if (found == context->open.end()) return;
            std::unique_ptr<DeferredAnswer> deferred = std::move(found->second);
            context->open.erase(found);
            deferred->finish(make(*context));
        });
    }

    std::shared_ptr<RequestContext> context_;
    const std::uint64_t call_;
    // Taken when the call arrives, so answer_reply gets the page load the call was made in, even
    // if another is current by the time the answer is ready.
    const std::uint64_t load_;
    std::atomic<bool> answered_{false};
};

}  // namespace

// Throws when the response cannot be created or set. An empty allow_origin leaves the CORS header
// out.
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
    : config_(config), context_(std::make_shared<RequestContext>()) {
    context_->bridge = config.bridge;
    context_->ui = std::move(ui);
    context_->dispatch = std::move(dispatch);
    context_->shell = &shell;
}

WebRequests::~WebRequests() { detach(); }

void WebRequests::attach(ICoreWebView2* view, ICoreWebView2Environment* environment, std::uintptr_t window,
                         std::string label) {
    environment_ = environment;
    window_ = window;
    label_ = std::move(label);
    *attached_ = true;
    // The command path lies under the page's origin where it can; a command address elsewhere needs its own.
    std::vector<std::wstring> filters{utf16_from_utf8(config_.bridge.app_origin + "/*")};
    if (!config_.bridge.command_base.starts_with(config_.bridge.app_origin + "/"))
        filters.push_back(utf16_from_utf8(config_.bridge.command_base + "*"));
    for (const std::wstring& filter : filters)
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
    // Taken out first: finishing one may run the UI thread's queue, which must find none of them.
    auto open = std::move(context_->open);
    context_->open.clear();
    for (auto& [call, deferred] : open) deferred->finish(error_reply(DeferredAnswer::k_dropped_text));
    environment_.Reset();
}

HRESULT WebRequests::on_request(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    LPWSTR raw_uri = nullptr;
    // Returning S_OK without a response leaves the request to the web view's own handling.
    if (FAILED(args->get_Request(&request)) || FAILED(request->get_Uri(&raw_uri))) return S_OK;
    const auto uri = take_co_task_text(raw_uri);
    if (!uri) return S_OK;  // not an address of ours: left to the web view, which has nowhere to fetch it
    try {
        // Tested before the origin, so an address that fits both is taken as a command.
        if (uri->starts_with(config_.bridge.command_base)) {
            serve_command(sender, args, request.Get(), *uri);
        } else if (origin_of(*uri) == config_.bridge.app_origin) {
            serve_asset(args, *uri);
        }
    } catch (const std::exception& e) {
        // An exception must not leave a COM callback, so the page gets it as an error reply. If
        // that fails as well, the failure is printed and the request stays without a response.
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
    // No CORS header, since a page of app_origin loads these from its own origin. An exception
    // from resolve_request ends in on_request's error reply.
    respond(environment_.Get(), args, Reply{200, asset.content_type, std::move(asset.body), asset.link}, {});
}

std::optional<std::string> caller_origin(const std::optional<std::string>& origin_header, std::string_view uri,
                                         const std::optional<std::string>& page) {
    if (origin_header) return origin_header;
    if (!page) return std::nullopt;
    std::string page_origin = origin_of(*page);
    if (page_origin.empty() || origin_of(uri) != page_origin) return std::nullopt;
    return page_origin;
}

void WebRequests::serve_command(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args,
                                ICoreWebView2WebResourceRequest* request, const std::string& uri) {
    const std::string& origin = config_.bridge.app_origin;
    LPWSTR raw_page = nullptr;
    const auto page = SUCCEEDED(sender->get_Source(&raw_page)) ? take_co_task_text(raw_page) : std::nullopt;
    const auto calling_origin = caller_origin(request_header(request, L"Origin"), uri, page);
    const Caller caller{std::string_view(label_), view_of(calling_origin), view_of(page)};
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

    SliceStore& slices = context_->slices;
    const Route route = route_request(config_.bridge, uri);
    if (const auto* slice = std::get_if<SliceRoute>(&route)) {
        respond(environment_.Get(), args, slice_reply(slices, *slice), origin);
        return;
    }
    if (const auto* release = std::get_if<ReleaseRoute>(&route)) {
        respond(environment_.Get(), args, release_reply(slices, *release), origin);
        return;
    }
    if (std::holds_alternative<BadAddress>(route)) {
        respond(environment_.Get(), args, error_reply(bad_address_text), origin);
        return;
    }

    // Everything that can fail comes before the deferral is taken: once taken, it is the answer's to complete.
    ComPtr<IStream> content;
    request->get_Content(&content);  // none for a call without a body
    auto body = std::make_shared<RequestBody>(content.Get());
    const std::uint64_t number = context_->next_call++;
    auto reply = std::make_shared<PendingReply>(context_, number);
    const bool upload = std::holds_alternative<UploadRoute>(route);
    Call call;
    if (!upload) {
        call.name = std::get<CommandRoute>(route).name;
        call.window = window_;
        call.respond = [reply](Answer answer) { PendingReply::complete(reply, std::move(answer)); };
        give_uploads(call, context_->uploads);
    }

    ComPtr<ICoreWebView2Deferral> deferral;
    check(args->GetDeferral(&deferral), "cannot defer the answer");
    context_->open.emplace(number, std::make_unique<DeferredAnswer>(environment_, args, std::move(deferral), origin));

    if (upload) {
        // A piece is a few MiB at most, as the bridge sends them; it is read and copied in off the UI thread.
        // Routed again in the task, from an address of its own: the route views this request's.
        try {
            context_->shell->spawn(
                [context = context_, reply, body, address = uri, load = context_->uploads.page_load()] {
                    Reply done = error_reply(bad_address_text);
                    try {
                        const std::string piece = body->read();
                        std::size_t at = 0;
                        const BodyReader read = [&](std::uint8_t* into, std::size_t room) {
                            const std::size_t count = std::min(room, piece.size() - at);
                            std::copy_n(piece.data() + at, count, reinterpret_cast<char*>(into));
                            at += count;
                            return count;
                        };
                        done = upload_reply(context->uploads,
                                            std::get<UploadRoute>(route_request(context->bridge, address)), load, read);
                    } catch (const std::exception& e) {
                        done = error_reply(e.what());
                    }
                    PendingReply::complete(reply, std::move(done));
                });
        } catch (const std::exception& e) {
            PendingReply::complete(reply, error_reply(e.what()));
        }
        return;
    }

    // The body is read off the UI thread; the call is dispatched back on it. The task holds what it needs,
    // so it may finish after the window and this object are gone.
    try {
        context_->shell->spawn([context = context_, body, call]() mutable {
            try {
                call.args = body->read();
            } catch (const std::exception& e) {
                call.respond(ErrorResult{e.what()});
                return;
            }
            auto owned = std::make_shared<Call>(std::move(call));
            context->ui->post(
                [context, owned] { dispatch_call(context->dispatch, std::move(*owned), *context->shell); });
        });
    } catch (const std::exception& e) {
        call.respond(ErrorResult{e.what()});
    }
}

}  // namespace ovelo::win
