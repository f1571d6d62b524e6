// Answers a custom-scheme request from memory: the body is handed to WebKit without a copy.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "shell/gtk/glib_ptr.hpp"
#include "host/shell.hpp"

namespace ovelo::gtk {

struct ReplyHead {
    guint status = 200;
    std::string_view content_type;
    std::string_view allow_origin;  // sent as Access-Control-Allow-Origin when not empty
};

// Hands the buffer to GLib without copying it.
GBytesPtr bytes_of(ByteBuffer buffer);

void finish_request(WebKitURISchemeRequest* request, const ReplyHead& head, GBytesPtr body);
void finish_request(WebKitURISchemeRequest* request, const ReplyHead& head, ByteBuffer body);
void finish_request(WebKitURISchemeRequest* request, const ReplyHead& head, std::string body);

// Fails the request at the transport level, for when not even an answer could be built.
void fail_request(WebKitURISchemeRequest* request, const char* reason);

}  // namespace ovelo::gtk
