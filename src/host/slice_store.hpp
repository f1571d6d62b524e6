// Large byte answers travel as several slice responses, which the page fetches a few at a time: one
// web-view response is slow for hundreds of MB. The buffer is kept here, once, until its last slice has
// been served, the page releases it, or the page load that asked for it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/shell.hpp"

namespace ovelo {

// A part of a kept buffer; owner keeps the whole buffer alive for as long as the view is used.
struct BytesView {
    std::shared_ptr<const ByteBuffer> owner;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

class SliceStore {
public:
    static constexpr std::size_t k_slice_bytes = 8u << 20;

    // The page load every call made from now on belongs to; a new load drops what the old one kept.
    std::uint64_t begin_page_load();
    std::uint64_t page_load() const;

    // Keeps bytes for page load `load` and answers the JSON descriptor the page fetches the slices with,
    // or nothing when that load has ended (the answer has nobody left to take it).
    std::optional<std::string> keep(ByteBuffer bytes, std::uint64_t load);

    // Slice `index` of buffer `id` (the decimal texts the page sent), or nothing when either is unknown.
    // The buffer is forgotten once each of its slices has been served.
    std::optional<BytesView> slice(std::string_view id, std::string_view index);

    // The page cannot take buffer `id` (it could not allocate room for it); false when it is not kept.
    bool release(std::string_view id);

    std::size_t kept_count() const;

private:
    struct Kept {
        std::shared_ptr<const ByteBuffer> bytes;
        std::vector<bool> served;
        std::size_t left = 0;
    };
    mutable std::mutex mutex_;
    std::map<std::uint64_t, Kept> kept_;
    std::uint64_t next_id_ = 1;
    std::uint64_t load_ = 1;
};

}  // namespace ovelo
