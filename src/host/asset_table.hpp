// The embedded page-file table: its layout and the perfect hash that places every key in its own slot.
// The build step (tools/embed_assets.cpp) computes the table with these same functions, so the lookup
// at run time is one hash and one key comparison and nothing is built at start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ovelo {

struct AssetEntry {
    std::string_view key;    // "/" + path relative to the page directory
    const char* compressed;  // one brotli stream, in read-only data
    std::size_t compressed_size;
    std::size_t plain_size;  // size of the file, so a decode fills an exactly sized buffer
};

// Hash-and-displace table: the high half of the key's hash picks a displacement, the low half plus that
// displacement picks the slot. The build step chose the seed and displacements so no two keys share a slot.
struct AssetTable {
    std::uint64_t seed;
    std::span<const std::uint32_t> displacements;
    std::span<const AssetEntry> slots;
};

// Defined in the generated asset_table.cpp.
extern const AssetTable k_asset_table;

// FNV-1a over the key, started from the seed, then a 64-bit finaliser so both halves are well mixed.
constexpr std::uint64_t asset_key_hash(std::uint64_t seed, std::string_view key) {
    std::uint64_t h = 0xcbf29ce484222325ULL ^ seed;
    for (unsigned char c : key) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    h ^= h >> 31;
    return h;
}

constexpr std::size_t asset_bucket(std::uint64_t hash, std::size_t bucket_count) {
    return static_cast<std::size_t>((hash >> 32) % bucket_count);
}

constexpr std::size_t asset_slot(std::uint64_t hash, std::uint32_t displacement, std::size_t slot_count) {
    return static_cast<std::size_t>(((hash & 0xffffffffULL) + displacement) % slot_count);
}

}  // namespace ovelo
