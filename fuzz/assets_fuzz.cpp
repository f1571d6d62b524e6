// Request resolution on any URI: every request is answered with one of the embedded files, non-empty, with
// the content type that file is served as.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "host/asset_table.hpp"
#include "host/assets.hpp"

namespace {

using ovelo::fuzz::require;

struct Known {
    std::string key;
    std::string content_type;
    ovelo::ByteBuffer body;
};

// Every file of the table, with the type it is served as: the six page files have their own; of the data
// pdf.js loads on demand, its wasm decoders are served as wasm and their script fallbacks as script, the rest
// (CMaps, standard fonts, colour profiles) as plain bytes.
const std::vector<Known>& known_files() {
    static const std::vector<Known> files = [] {
        const std::pair<std::string_view, const char*> typed[] = {
            {"/index.html", "text/html"},
            {"/pdf.min.js", "text/javascript"},
            {"/pdf.worker.min.js", "text/javascript"},
            {"/manrope-500.woff2", "application/font-woff"},
            {"/manrope-700.woff2", "application/font-woff"},
            {"/manrope-800.woff2", "application/font-woff"},
        };
        std::vector<Known> list;
        for (const auto& [key, type] : typed) {
            auto body = ovelo::asset_bytes(key);
            require(body.has_value() && body->size > 0, "a page file is missing or empty", key);
            list.push_back({std::string(key), type, std::move(*body)});
        }
        for (const ovelo::AssetEntry& entry : ovelo::k_asset_table.slots) {
            if (entry.key.empty() ||
                std::any_of(std::begin(typed), std::end(typed), [&](const auto& t) { return t.first == entry.key; }))
                continue;
            auto body = ovelo::asset_bytes(entry.key);
            require(body.has_value(), "a table entry does not decode", entry.key);
            const char* type = entry.key.ends_with(".wasm") ? "application/wasm"
                               : entry.key.ends_with(".js") ? "text/javascript"
                                                            : "application/octet-stream";
            list.push_back({std::string(entry.key), type, std::move(*body)});
        }
        return list;
    }();
    return files;
}

bool same_bytes(const ovelo::ByteBuffer& a, const ovelo::ByteBuffer& b) {
    return a.size == b.size && std::memcmp(a.data.get(), b.data.get(), a.size) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view uri = ovelo::fuzz::as_text(data, size);
    const std::string shown(uri);
    const ovelo::AssetResponse response = ovelo::resolve_request(uri);
    require(response.body.size > 0 && response.body.data != nullptr, "empty body", shown);

    const Known* served = nullptr;
    for (const Known& file : known_files())
        if (same_bytes(file.body, response.body)) served = &file;
    require(served != nullptr, "the body is none of the embedded files", shown);
    require(response.content_type == served->content_type, "wrong content type for " + served->key,
            shown + " -> " + response.content_type);

    // A plain key, with or without a query or fragment, gets exactly that file.
    const std::string_view plain = uri.substr(0, uri.find_first_of("?#"));
    for (const Known& file : known_files())
        if (plain == file.key) require(same_bytes(file.body, response.body), "a key did not get its own file", shown);

    // The same request under the page origin, and a bare key, resolve alike.
    if (uri.starts_with('/')) {
        const ovelo::AssetResponse full = ovelo::resolve_request("ovelo://localhost" + shown);
        require(same_bytes(full.body, response.body) && full.content_type == response.content_type,
                "the path and the full URI resolve differently", shown);
    }
    return 0;
}
