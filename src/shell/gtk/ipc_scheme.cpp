#include "shell/gtk/ipc_scheme.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/ipc.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/scheme_response.hpp"

namespace ovelo::gtk {
namespace {

// One request in flight: a page call or an upload step, the request to finish and the view it belongs to.
class PendingReply {
public:
    PendingReply(WebKitURISchemeRequest* request, WebKitWebView* view, const Config& config, SliceStore& slices)
        : request_(ref_object(request).release()),
          view_(view),
          config_(config),
          slices_(slices),
          load_(slices.page_load()) {}

    // First completion wins; the answer travels to the main thread and is dropped if the view is gone.
    static void complete(const std::shared_ptr<PendingReply>& reply, Answer answer) {
        if (reply->answered_.exchange(true)) return;
        auto shared_answer = std::make_shared<Answer>(std::move(answer));
        invoke_on_main([reply, shared_answer] {
            reply->send(answer_reply(reply->config_.bridge, std::move(*shared_answer), reply->slices_, reply->load_));
        });
    }

    // An upload step's reply, made on a pool thread.
    static void complete(const std::shared_ptr<PendingReply>& reply, Reply done) {
        if (reply->answered_.exchange(true)) return;
        auto shared_reply = std::make_shared<Reply>(std::move(done));
        invoke_on_main([reply, shared_reply] { reply->send(std::move(*shared_reply)); });
    }

private:
    void send(Reply reply) {
        OVELO_ASSERT_MAIN_THREAD();
        if (!view_.get()) return;
        finish_request(request_.get(), std::move(reply), config_.bridge.app_origin);
    }

    // The last holder of the reply may be a pool thread, so this reference is dropped through the
    // main thread.
    MainThreadPtr<WebKitURISchemeRequest> request_;
    WeakRef<WebKitWebView> view_;
    const Config& config_;
    SliceStore& slices_;  // lives as long as the scheme, which outlives every answer sent
    // Taken when the request arrives, so a late answer still names the page load that asked for
    // it.
    const std::uint64_t load_;
    std::atomic<bool> answered_{false};
};

// Reads up to room bytes of a request body into `into`, fewer only at its end; a missing body is empty.
// Blocks, so it runs on a pool thread.
std::size_t read_some(GInputStream* stream, std::uint8_t* into, std::size_t room) {
    if (!stream) return 0;
    gsize read = 0;
    GError* raw_error = nullptr;
    const bool ok = g_input_stream_read_all(stream, into, room, &read, nullptr, &raw_error);
    GErrorPtr error(raw_error);
    if (!ok) throw std::runtime_error(std::string("cannot read the request's body: ") + error->message);
    return read;
}

// Reads the whole request body; runs on a pool thread, so a body of hundreds of MB never stalls the window.
std::string read_body(GInputStream* stream) {
    std::string body;
    constexpr std::size_t k_chunk = 1 << 20;
    std::size_t used = 0;
    for (;;) {
        if (body.size() - used < k_chunk) body.resize(std::max(body.size() * 2, used + k_chunk));
        const std::size_t room = body.size() - used;
        const std::size_t read = read_some(stream, reinterpret_cast<std::uint8_t*>(body.data() + used), room);
        used += read;
        if (read < room) break;  // end of stream
    }
    body.resize(used);
    return body;
}

std::optional<std::string_view> text_or_none(const char* text) {
    return text ? std::optional<std::string_view>(text) : std::nullopt;
}

}  // namespace

IpcScheme::IpcScheme(GtkShell& shell, Dispatcher dispatch, const Config& config)
    : shell_(shell), dispatch_(std::move(dispatch)), config_(config) {}

void IpcScheme::handle(WebKitURISchemeRequest* request) {
    OVELO_ASSERT_MAIN_THREAD();
    const auto& origin = config_.bridge.app_origin;
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    try {
        const std::uintptr_t window = shell_.window_of(view);
        const WindowEntry* entry = shell_.find_window(window);
        SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
        const Caller caller{
            entry ? std::optional<std::string_view>(entry->label) : std::nullopt,
            text_or_none(headers ? soup_message_headers_get_one(headers, "Origin") : nullptr),
            text_or_none(view ? webkit_web_view_get_uri(view) : nullptr),
        };
        if (!caller_allowed(config_.grant, caller)) {
            finish_request(request, error_reply(refused_caller_text), origin);
            return;
        }
        const Route route = route_request(config_.bridge, webkit_uri_scheme_request_get_uri(request));
        if (const auto* slice = std::get_if<SliceRoute>(&route)) {
            finish_request(request, slice_reply(slices_, *slice), origin);
            return;
        }
        if (const auto* release = std::get_if<ReleaseRoute>(&route)) {
            finish_request(request, release_reply(slices_, *release), origin);
            return;
        }
        if (std::holds_alternative<BadAddress>(route)) {
            finish_request(request, error_reply(bad_address_text), origin);
            return;
        }
        auto reply = std::make_shared<PendingReply>(request, view, config_, slices_);
        // The body stream is read off the main thread and released back on it.
        std::shared_ptr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request), unref_on_main);
        if (const auto* upload = std::get_if<UploadRoute>(&route)) {
            // The route views the request's address, which the reply keeps alive until it is sent.
            shell_.spawn([this, reply, body, upload = *upload, load = uploads_.page_load()] {
                const BodyReader read = [&body](std::uint8_t* into, std::size_t room) {
                    return read_some(body.get(), into, room);
                };
                PendingReply::complete(reply, upload_reply(uploads_, upload, load, read));
            });
            return;
        }
        Call call;
        call.name = std::get<CommandRoute>(route).name;
        call.window = window;
        call.respond = [reply](Answer answer) { PendingReply::complete(reply, std::move(answer)); };
        give_uploads(call, uploads_);

        shell_.spawn([this, body, call = std::move(call)]() mutable {
            try {
                call.args = read_body(body.get());
            } catch (const std::exception& e) {
                call.respond(ErrorResult{e.what()});
                return;
            }
            invoke_on_main([this, call = std::move(call)]() mutable { dispatch(std::move(call)); });
        });
    } catch (const std::exception& e) {
        fail_request(request, e.what());
    }
}

void IpcScheme::dispatch(Call call) {
    OVELO_ASSERT_MAIN_THREAD();
    dispatch_call(dispatch_, std::move(call), shell_);
}

}  // namespace ovelo::gtk
