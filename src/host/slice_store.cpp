/*
 * Holds byte answers under rising ids while the page fetches them in slices. keep stores a buffer
 * and describes it as JSON, slice hands out views that share its ownership, and one mutex guards
 * the entries and the load number.
 */
#include "host/slice_store.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "host/decimal.hpp"

namespace ovelo {

std::uint64_t SliceStore::begin_page_load() {
    std::lock_guard lock(mutex_);
    kept_.clear();
    return ++load_;
}

std::uint64_t SliceStore::page_load() const {
    std::lock_guard lock(mutex_);
    return load_;
}

std::optional<std::string> SliceStore::keep(ByteBuffer bytes, std::uint64_t load) {
    const std::size_t size = bytes.size;
    // Rounds up: 8 MiB and one byte make two slices. An empty buffer makes none, so only release
    // or a new load drops it.
    const std::size_t count = (size + k_slice_bytes - 1) / k_slice_bytes;
    std::lock_guard lock(mutex_);
    // Checked under the lock begin_page_load takes, so a late answer cannot slip in after the
    // clear.
    if (load != load_) return std::nullopt;
    const auto id = next_id_++;
    kept_.emplace(id,
                  Kept{std::make_shared<const ByteBuffer>(std::move(bytes)), std::vector<bool>(count, false), count});
    return nlohmann::json{{"id", std::to_string(id)}, {"size", size}, {"slice", k_slice_bytes}}.dump();
}

std::optional<BytesView> SliceStore::slice(std::string_view id, std::string_view index) {
    const auto key = parse_decimal(id);
    const auto at = parse_decimal(index);
    if (!key || !at) return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto it = kept_.find(*key);
    if (it == kept_.end() || *at >= it->second.served.size()) return std::nullopt;
    Kept& kept = it->second;
    const std::size_t offset = *at * k_slice_bytes;
    BytesView part{kept.bytes, kept.bytes->data.get() + offset, std::min(k_slice_bytes, kept.bytes->size - offset)};
    // A slice may be fetched again while the buffer is kept; only its first serving lowers left.
    if (!kept.served[*at]) {
        kept.served[*at] = true;
        if (--kept.left == 0) kept_.erase(it);  // part still holds the memory it views
    }
    return part;
}

bool SliceStore::release(std::string_view id) {
    const auto key = parse_decimal(id);
    if (!key) return false;
    std::lock_guard lock(mutex_);
    return kept_.erase(*key) > 0;
}

std::size_t SliceStore::kept_count() const {
    std::lock_guard lock(mutex_);
    return kept_.size();
}

}  // namespace ovelo
