/*
 * Hands out large buffers in slices of 8 MiB, all on the main thread. keep stores a buffer under a
 * fresh id and describes it in JSON; slice parses the id and index it is given and counts down the
 * slices not yet served.
 */
#include "shell/gtk/slice_store.hpp"

#include <charconv>
#include <nlohmann/json.hpp>

#include "shell/gtk/main_thread.hpp"

namespace ovelo::gtk {
namespace {

// The whole text must be decimal digits that fit 64 bits: "12x", "-1" and an empty text all give
// none.
std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

std::string SliceStore::keep(GBytesPtr bytes) {
    OVELO_ASSERT_MAIN_THREAD();
    const std::size_t size = g_bytes_get_size(bytes.get());
    // Rounds up: 20 MiB makes 3 slices.
    const std::size_t count = (size + k_slice_bytes - 1) / k_slice_bytes;
    const auto id = next_id_++;
    kept_.emplace(id, Kept{std::move(bytes), std::vector<bool>(count, false), count});
    return nlohmann::json{{"id", std::to_string(id)}, {"size", size}, {"slice", k_slice_bytes}}.dump();
}

GBytesPtr SliceStore::slice(std::string_view id, std::string_view index) {
    OVELO_ASSERT_MAIN_THREAD();
    const auto key = number(id);
    const auto at = number(index);
    if (!key || !at) return nullptr;
    const auto it = kept_.find(*key);
    if (it == kept_.end() || *at >= it->second.served.size()) return nullptr;
    Kept& kept = it->second;
    const std::size_t size = g_bytes_get_size(kept.bytes.get());
    const std::size_t offset = *at * k_slice_bytes;
    // The last slice may be shorter: index 2 of 20 MiB starts at 16 MiB and holds 4 MiB.
    GBytesPtr part(g_bytes_new_from_bytes(kept.bytes.get(), offset, std::min(k_slice_bytes, size - offset)));
    // A repeated fetch is answered again but not counted twice.
    if (!kept.served[*at]) {
        kept.served[*at] = true;
        if (--kept.left == 0) kept_.erase(it);  // part still holds the memory it views
    }
    return part;
}

void SliceStore::clear() {
    OVELO_ASSERT_MAIN_THREAD();
    kept_.clear();
}

}  // namespace ovelo::gtk
