// The page files embedded in the executable, and how a request of the web view is answered from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/shell.hpp"

namespace ovelo {

// The decompressed file stored under key ("/index.html", "/pdf.min.js", ...), in a new buffer owned by
// the caller, or nothing when no file has that key. Keys are compared byte for byte. Safe to call from
// any number of threads at once.
std::optional<ByteBuffer> asset_bytes(std::string_view key);

struct AssetResponse {
    ByteBuffer body;
    std::string content_type;
};

// Answers one request to the page origin. Accepts either the full request URI
// ("ovelo://localhost/pdf.min.js?x#y") or a bare path ("/pdf.min.js"); query and fragment are ignored,
// the path is percent-decoded, "" and "/" mean the page. A path with no file gets the page as text/html,
// so every request is answered. Never touches the file system; safe from any thread.
AssetResponse resolve_request(std::string_view url_or_path);

}  // namespace ovelo
