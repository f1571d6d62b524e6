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
    // A Link header value for the answer, empty for none. The page's answer names the font files to preload:
    // its first frame waits for its text face, and fetched only when its style sheets ask for it, the face
    // arrives after the library scripts have been run.
    std::string link;
};

// Answers one request to the page origin. Accepts either the full request URI
// ("ovelo://localhost/pdf.min.js?x#y") or a bare path ("/pdf.min.js"); query and fragment are ignored,
// the path is percent-decoded, "" and "/" mean the page. A path with no file gets the page as text/html,
// so every request is answered. The page's answer carries the preload link of page_preload_link().
// Never touches the file system; safe from any thread.
AssetResponse resolve_request(std::string_view url_or_path);

// The Link header value that asks for every embedded WOFF2 font ahead of need, in key order:
// "</a.woff2>; rel=preload; as=font; type=\"font/woff2\"; crossorigin, </b.woff2>; ...". The fonts are
// fetched as the page's style sheets would fetch them (same address, same CORS mode), so the early copy
// is the one they use. Built once, from the table, at the first call.
const std::string& page_preload_link();

}  // namespace ovelo
