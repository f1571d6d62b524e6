// Large byte answers travel as several slice responses, which the page fetches a few at a time: one
// custom-scheme response is slow for hundreds of MB. The buffer is kept here, once, until its last slice
// has been served or the page that asked for it is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/glib_ptr.hpp"

namespace ovelo::gtk {

class SliceStore {
public:
    static constexpr std::size_t k_slice_bytes = 8u << 20;
    static constexpr std::string_view k_descriptor_type = "application/vnd.ovelo.slices+json";
    static constexpr std::string_view k_path_prefix = "slice/";

    // Keeps bytes and answers the JSON descriptor the page fetches the slices with.
    std::string keep(GBytesPtr bytes);

    // Slice `index` of buffer `id` as a view into the kept buffer (no copy), or null when either is
    // unknown. The buffer is forgotten once each of its slices has been served.
    GBytesPtr slice(std::string_view id, std::string_view index);

    // The page went away: drops every kept buffer.
    void clear();

private:
    struct Kept {
        GBytesPtr bytes;
        std::vector<bool> served;
        std::size_t left = 0;
    };
    std::map<std::uint64_t, Kept> kept_;
    std::uint64_t next_id_ = 1;
};

}  // namespace ovelo::gtk
