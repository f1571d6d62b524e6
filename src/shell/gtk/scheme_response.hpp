// Answers a custom-scheme request from memory: the body is handed to WebKit without a copy.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "host/ipc.hpp"

namespace ovelo::gtk {

// Sends reply whole. allow_origin, when not empty, goes out as Access-Control-Allow-Origin.
void finish_request(WebKitURISchemeRequest* request, Reply reply, std::string_view allow_origin);

// Fails the request at the transport level, for when not even an answer could be built.
void fail_request(WebKitURISchemeRequest* request, const char* reason);

}  // namespace ovelo::gtk
