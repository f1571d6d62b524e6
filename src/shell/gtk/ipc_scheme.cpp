#include "shell/gtk/ipc_scheme.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/commands.hpp"
#include "host/percent_decode.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/scheme_response.hpp"

namespace ovelo::gtk {
namespace {

// One page call in flight: the request to finish and the view it belongs to.
class Reply {
public:
    Reply(WebKitURISchemeRequest* request, WebKitWebView* view, std::string allow_origin, SliceStore& slices)
        : request_(ref_object(request)), allow_origin_(std::move(allow_origin)), slices_(slices) {
        g_weak_ref_init(&view_, view);
    }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    ~Reply() {
        g_weak_ref_clear(&view_);
        unref_on_main(request_.release());
    }

    // First completion wins; the answer travels to the main thread and is dropped if the view is gone.
    static void complete(const std::shared_ptr<Reply>& reply, Answer answer) {
        if (reply->answered_.exchange(true)) return;
        auto shared_answer = std::make_shared<Answer>(std::move(answer));
        invoke_on_main([reply, shared_answer] { reply->send(std::move(*shared_answer)); });
    }

private:
    void send(Answer answer) {
        OVELO_ASSERT_MAIN_THREAD();
        GObjectPtr<WebKitWebView> view(static_cast<WebKitWebView*>(g_weak_ref_get(&view_)));
        if (!view) return;
        auto* request = request_.get();
        const ReplyHead ok_json{200, "application/json", allow_origin_};
        const ReplyHead ok_bytes{200, "application/octet-stream", allow_origin_};
        const ReplyHead failed{400, "application/json", allow_origin_};
        if (auto* json = std::get_if<JsonResult>(&answer)) {
            finish_request(request, ok_json, std::move(json->text));
        } else if (auto* bytes = std::get_if<ByteBuffer>(&answer)) {
            if (bytes->size > SliceStore::k_slice_bytes) {
                const ReplyHead sliced{200, SliceStore::k_descriptor_type, allow_origin_};
                finish_request(request, sliced, slices_.keep(bytes_of(std::move(*bytes))));
            } else {
                finish_request(request, ok_bytes, std::move(*bytes));
            }
        } else {
            finish_request(request, failed, nlohmann::json(std::get<ErrorResult>(answer).text).dump());
        }
    }

    GObjectPtr<WebKitURISchemeRequest> request_;
    GWeakRef view_;
    std::string allow_origin_;
    SliceStore& slices_;  // lives as long as the scheme, which outlives every answer sent
    std::atomic<bool> answered_{false};
};

// The command name: the percent-decoded path after "ipc://localhost/", bytes kept as they decode.
std::string command_name(std::string_view path) { return percent_decode(path.substr(0, path.find_first_of("?#"))); }

// Reads the whole request body; runs on a pool thread, so a body of hundreds of MB never stalls the window.
std::string read_body(GInputStream* stream) {
    std::string body;
    if (!stream) return body;
    constexpr std::size_t k_chunk = 1 << 20;
    std::size_t used = 0;
    for (;;) {
        if (body.size() - used < k_chunk) body.resize(std::max(body.size() * 2, used + k_chunk));
        gsize read = 0;
        GError* raw_error = nullptr;
        const bool ok = g_input_stream_read_all(stream, body.data() + used, body.size() - used, &read, nullptr,
                                                &raw_error);
        GErrorPtr error(raw_error);
        if (!ok) throw std::runtime_error(std::string("cannot read the call's arguments: ") + error->message);
        used += read;
        if (used < body.size()) break;  // end of stream
    }
    body.resize(used);
    return body;
}

}  // namespace

IpcScheme::IpcScheme(GtkShell& shell, Dispatcher dispatch, const Config& config)
    : shell_(shell), dispatch_(std::move(dispatch)), config_(config) {}

void IpcScheme::handle(WebKitURISchemeRequest* request) {
    OVELO_ASSERT_MAIN_THREAD();
    const auto& bridge = config_.bridge;
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    std::shared_ptr<Reply> reply;
    try {
        reply = std::make_shared<Reply>(request, view, bridge.app_origin, slices_);
        const std::uintptr_t window = shell_.window_of(view);
        const WindowEntry* entry = shell_.find_window(window);
        SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
        const char* origin_header = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
        const char* page_uri = view ? webkit_web_view_get_uri(view) : nullptr;
        const bool allowed = entry && origin_header && page_uri &&
                             grant_allows(config_.grant, entry->label, origin_header) &&
                             grant_allows(config_.grant, entry->label, origin_of(page_uri));
        if (!allowed) {
            Reply::complete(reply, ErrorResult{"this page may not call the host's commands"});
            return;
        }
        const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
        const std::string prefix = bridge.ipc_scheme + "://" + bridge.host + "/";
        if (uri.substr(0, prefix.size()) != prefix) {
            Reply::complete(reply, ErrorResult{"not a command address"});
            return;
        }
        const auto path = uri.substr(prefix.size());
        // A command name never holds a raw "/" (the bridge encodes it), so this cannot shadow a command.
        if (path.substr(0, SliceStore::k_path_prefix.size()) == SliceStore::k_path_prefix) {
            serve_slice(request, path.substr(SliceStore::k_path_prefix.size()));
            return;
        }
        Call call;
        call.name = command_name(path);
        call.window = window;
        call.respond = [reply](Answer answer) { Reply::complete(reply, std::move(answer)); };

        // The body stream is read off the main thread and released back on it.
        std::shared_ptr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request), unref_on_main);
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
        if (reply) {
            Reply::complete(reply, ErrorResult{e.what()});
        } else {
            fail_request(request, e.what());
        }
    }
}

// where: "<id>/<index>"
void IpcScheme::serve_slice(WebKitURISchemeRequest* request, std::string_view where) {
    const auto slash = where.find('/');
    GBytesPtr part = slash == std::string_view::npos ? nullptr : slices_.slice(where.substr(0, slash), where.substr(slash + 1));
    const auto& origin = config_.bridge.app_origin;
    if (!part) {
        finish_request(request, ReplyHead{400, "application/json", origin}, nlohmann::json("no such slice").dump());
        return;
    }
    finish_request(request, ReplyHead{200, "application/octet-stream", origin}, std::move(part));
}

void IpcScheme::dispatch(Call call) {
    OVELO_ASSERT_MAIN_THREAD();
    Responder respond = call.respond;  // stays valid whatever the handler does with the call
    try {
        if (!dispatch_(call, shell_)) respond(ErrorResult{command_not_found(call.name)});
    } catch (const std::exception& e) {
        respond(ErrorResult{e.what()});
    } catch (...) {
        respond(ErrorResult{"the command failed"});
    }
}

}  // namespace ovelo::gtk
