/*
 * Answers page requests from the embedded table. The requested address is reduced to a key, the
 * key is hashed to a single candidate slot, and the entry there is decompressed into a fresh
 * buffer on each call, with no decoded copy kept. A key that is missing or fails to decode falls
 * back to the page, and to an empty body if the page fails too.
 */
#include "host/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/asset_table.hpp"
#include "host/uri.hpp"

namespace ovelo {

namespace {

constexpr std::string_view k_page_key = "/index.html";

const AssetEntry* find_entry(std::string_view key) {
    const AssetTable& table = k_asset_table;
    // With no slots, the modulo in asset_slot would divide by zero.
    if (table.slots.empty()) return nullptr;
    const std::uint64_t hash = asset_key_hash(table.seed, key);
    const std::uint32_t displacement = table.displacements[asset_bucket(hash, table.displacements.size())];
    const AssetEntry& entry = table.slots[asset_slot(hash, displacement, table.slots.size())];
    // An unknown key also lands on some slot, so only this comparison tells a hit from a miss.
    return entry.key == key ? &entry : nullptr;
}

std::string content_type_of(std::string_view key, const ByteBuffer& body) {
    if (key.ends_with(".html")) return "text/html";
    if (key.ends_with(".js")) return "text/javascript";
    // WebAssembly.instantiateStreaming, which the library's decoders may use, takes only this type.
    if (key.ends_with(".wasm")) return "application/wasm";
    // Fonts are told by their first four bytes, not their name; the size check keeps memcmp inside
    // short bodies.
    if (body.size >= 4 && std::memcmp(body.data.get(), "wOF2", 4) == 0) return "application/font-woff";
    return "application/octet-stream";
}

}  // namespace

std::optional<ByteBuffer> asset_bytes(std::string_view key) {
    const AssetEntry* entry = find_entry(key);
    if (!entry) return std::nullopt;
    ByteBuffer buffer{std::make_unique_for_overwrite<std::uint8_t[]>(entry->plain_size), entry->plain_size};
    std::size_t decoded = buffer.size;
    // The one-shot decoder keeps its state on this call's stack, so concurrent requests share nothing.
    const BrotliDecoderResult result = BrotliDecoderDecompress(
        entry->compressed_size, reinterpret_cast<const std::uint8_t*>(entry->compressed), &decoded, buffer.data.get());
    // The buffer starts uninitialised, so a stream that decodes short must not be handed out.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry->plain_size) return std::nullopt;
    return buffer;
}

const std::string& page_preload_link() {
    static const std::string link = [] {
        std::vector<std::string_view> fonts;
        for (const auto& entry : k_asset_table.slots) {
            if (entry.key.ends_with(".woff2")) fonts.push_back(entry.key);
        }
        // Slots lie in hash order; sorting makes the header follow the keys instead.
        std::sort(fonts.begin(), fonts.end());
        std::string joined;
        for (const auto key : fonts) {
            if (!joined.empty()) joined += ", ";
            joined.append("<").append(key).append(">; rel=preload; as=font; type=\"font/woff2\"; crossorigin");
        }
        return joined;
    }();
    return link;
}

AssetResponse resolve_request(std::string_view url_or_path) {
    // A full URI's path; a bare path is all path, even one that starts with "//".
    std::string_view raw = split_uri(url_or_path).scheme ? split_uri(url_or_path).path
                                                         : url_or_path.substr(0, url_or_path.find_first_of("?#"));
    // Drops one slash only, as one is put back below: "/a.js" gives "/a.js" again, while "//a.js"
    // stays "//a.js".
    if (raw.starts_with('/')) raw.remove_prefix(1);
    // Decoded after the query is cut, so a bare "/a%3Fb" looks up "/a?b".
    const std::string path = percent_decode(raw);
    const std::string key = path.empty() ? std::string(k_page_key) : "/" + path;
    if (auto body = asset_bytes(key)) {
        // Worked out before the return moves the body away, since the type may depend on its
        // bytes.
        std::string type = content_type_of(key, *body);
        return {std::move(*body), std::move(type), key == k_page_key ? page_preload_link() : std::string()};
    }
    // Every request is answered: an unknown path gets the page itself.
    return {asset_bytes(k_page_key).value_or(ByteBuffer{}), "text/html", page_preload_link()};
}

}  // namespace ovelo
