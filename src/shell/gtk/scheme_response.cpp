#include "shell/gtk/scheme_response.hpp"

#include <cstdint>
#include <string>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/main_thread.hpp"

namespace ovelo::gtk {
namespace {

const char* reason_phrase(guint status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        default: return "Error";
    }
}

}  // namespace

void finish_request(WebKitURISchemeRequest* request, const ReplyHead& head, GBytesPtr bytes) {
    OVELO_ASSERT_MAIN_THREAD();
    const auto size = static_cast<gint64>(g_bytes_get_size(bytes.get()));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), head.status, reason_phrase(head.status));
    const std::string content_type(head.content_type);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    if (!head.allow_origin.empty()) {
        // Headers set here replace WebKit's own, so the content type goes in as well.
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        const std::string origin(head.allow_origin);
        soup_message_headers_append(headers, "Content-Type", content_type.c_str());
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
        webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    }
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

GBytesPtr bytes_of(ByteBuffer buffer) {
    std::uint8_t* data = buffer.data.release();
    return GBytesPtr(g_bytes_new_with_free_func(
        data, buffer.size, [](gpointer p) { delete[] static_cast<std::uint8_t*>(p); }, data));
}

void finish_request(WebKitURISchemeRequest* request, const ReplyHead& head, ByteBuffer body) {
    finish_request(request, head, bytes_of(std::move(body)));
}

void finish_request(WebKitURISchemeRequest* request, const ReplyHead& head, std::string body) {
    auto* owned = new std::string(std::move(body));
    GBytesPtr bytes(g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned));
    finish_request(request, head, std::move(bytes));
}

void fail_request(WebKitURISchemeRequest* request, const char* reason) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, reason));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

}  // namespace ovelo::gtk
