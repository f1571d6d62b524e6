#include "shell/gtk/scheme_response.hpp"

#include <cstdint>
#include <string>

#include "shell/gtk/glib_bytes.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/main_thread.hpp"

namespace ovelo::gtk {
namespace {

// Each body kind becomes GBytes that own (or share) its memory; nothing is copied.
GBytesPtr bytes_of(std::string text) {
    auto owned = std::make_unique<std::string>(std::move(text));
    const auto* data = owned->data();
    const auto size = owned->size();
    return bytes_owning(std::move(owned), data, size);
}

GBytesPtr bytes_of(BytesView view) { return bytes_owning(view.owner, view.data, view.size); }

}  // namespace

void finish_request(WebKitURISchemeRequest* request, Reply reply, std::string_view allow_origin) {
    OVELO_ASSERT_MAIN_THREAD();
    GBytesPtr bytes = std::visit([](auto&& body) { return bytes_of(std::move(body)); }, std::move(reply.body));
    const auto size = static_cast<gint64>(g_bytes_get_size(bytes.get()));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
    const std::string reason(reason_phrase(reply.status));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(reply.status), reason.c_str());
    const std::string content_type(reply.content_type);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    // Without headers of its own the response shows the page no Content-Type at all; set here, they replace
    // WebKit's, so the content type goes in as well.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    if (!allow_origin.empty()) {
        const std::string origin(allow_origin);
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
    }
    if (!reply.link.empty()) soup_message_headers_append(headers, "Link", std::string(reply.link).c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void fail_request(WebKitURISchemeRequest* request, const char* reason) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, reason));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

}  // namespace ovelo::gtk
