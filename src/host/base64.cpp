#include "host/base64.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

namespace ovelo {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t not_a_symbol = 0xFF;
constexpr std::uint32_t bad_group = 0x01000000;  // above every 24-bit group value

struct Tables {
    std::array<std::uint8_t, 256> sextet{};
    // Each symbol's value already shifted to its place in a group of four; a byte outside the alphabet sets
    // bad_group, so one OR of four lookups both decodes a group and flags any fault in it.
    std::array<std::array<std::uint32_t, 256>, 4> shifted{};
};

constexpr Tables make_tables() {
    Tables t;
    for (auto& s : t.sextet) s = not_a_symbol;
    for (auto& table : t.shifted)
        for (auto& v : table) v = bad_group;
    for (std::uint32_t v = 0; v < alphabet.size(); ++v) {
        const auto c = static_cast<std::uint8_t>(alphabet[v]);
        t.sextet[c] = static_cast<std::uint8_t>(v);
        for (int place = 0; place < 4; ++place) t.shifted[place][c] = v << (6 * (3 - place));
    }
    return t;
}

constexpr Tables tables = make_tables();

std::uint8_t byte_at(std::string_view text, std::size_t i) { return static_cast<std::uint8_t>(text[i]); }
bool in_alphabet(std::uint8_t c) { return tables.sextet[c] != not_a_symbol; }

[[noreturn]] void symbol_fault(std::uint8_t symbol, std::size_t offset) {
    throw Base64Error("Invalid symbol " + std::to_string(symbol) + ", offset " + std::to_string(offset) + ".");
}

// Reports the first byte outside the alphabet in a group known to hold one.
[[noreturn]] void group_fault(std::string_view text, std::size_t start) {
    for (std::size_t i = start;; ++i)
        if (!in_alphabet(byte_at(text, i))) symbol_fault(byte_at(text, i), i);
}

std::uint32_t decode_group(const char* p) {
    const auto* u = reinterpret_cast<const std::uint8_t*>(p);
    return tables.shifted[0][u[0]] | tables.shifted[1][u[1]] | tables.shifted[2][u[2]] | tables.shifted[3][u[3]];
}

// Stores two decoded groups (six bytes) with one eight-byte write; the caller leaves two bytes of room after.
void put_two_groups(std::uint8_t* out, std::uint32_t first, std::uint32_t second) {
    const std::uint64_t both =
        __builtin_bswap64((static_cast<std::uint64_t>(first) << 40) | (static_cast<std::uint64_t>(second) << 16));
    std::memcpy(out, &both, sizeof both);
}

void put_group(std::uint8_t* out, std::uint32_t group) {
    out[0] = static_cast<std::uint8_t>(group >> 16);
    out[1] = static_cast<std::uint8_t>(group >> 8);
    out[2] = static_cast<std::uint8_t>(group);
}

// Checks the final group (1 to 4 bytes at offset start) and writes its bytes; returns how many.
std::size_t decode_final_group(std::string_view text, std::size_t start, std::uint8_t* out) {
    const std::string_view group = text.substr(start);
    std::size_t symbols = group.size();
    bool padded = false;
    for (std::size_t i = 0; i < group.size(); ++i) {
        const auto c = byte_at(group, i);
        if (c == '=') {
            if (i < 2) symbol_fault(c, start + i);
            if (!padded) symbols = i;
            padded = true;
        } else if (padded) {
            symbol_fault('=', start + symbols);
        } else if (!in_alphabet(c)) {
            symbol_fault(c, start + i);
        }
    }
    if (symbols == 1) throw Base64Error("Invalid input length: " + std::to_string(text.size()));
    if (group.size() != 4) throw Base64Error("Invalid padding");

    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 6) | (i < symbols ? tables.sextet[byte_at(group, i)] : 0);
    const std::size_t bytes = symbols - 1;
    const std::uint32_t discarded_mask = bytes == 1 ? 0xFFFF : bytes == 2 ? 0xFF : 0;
    if (value & discarded_mask) {
        const std::size_t last = start + symbols - 1;
        throw Base64Error("Invalid last symbol " + std::to_string(byte_at(text, last)) + ", offset " +
                          std::to_string(last) + ".");
    }
    const std::uint8_t decoded[3] = {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                                     static_cast<std::uint8_t>(value)};
    for (std::size_t i = 0; i < bytes; ++i) out[i] = decoded[i];
    return bytes;
}

}  // namespace

ByteBuffer decode_base64(std::string_view text) {
    ByteBuffer result;
    const std::size_t n = text.size();
    if (n == 0) {
        result.data.reset(new std::uint8_t[0]);
        return result;
    }
    // A stray last byte of an impossible length is reported before anything else.
    if (n % 4 == 1 && byte_at(text, n - 1) != '=' && !in_alphabet(byte_at(text, n - 1)))
        symbol_fault(byte_at(text, n - 1), n - 1);

    const std::size_t full_groups = (n - 1) / 4;  // complete groups before the final one
    result.data.reset(new std::uint8_t[full_groups * 3 + 3]);
    std::uint8_t* out = result.data.get();
    const char* in = text.data();

    std::size_t g = 0;
    // Two groups at a time while the eight-byte store stays inside the buffer (it has three spare bytes
    // for the final group).
    for (; g + 2 <= full_groups; g += 2, in += 8, out += 6) {
        const std::uint32_t first = decode_group(in);
        const std::uint32_t second = decode_group(in + 4);
        if ((first | second) & bad_group) group_fault(text, g * 4);
        put_two_groups(out, first, second);
    }
    for (; g < full_groups; ++g, in += 4, out += 3) {
        const std::uint32_t group = decode_group(in);
        if (group & bad_group) group_fault(text, g * 4);
        put_group(out, group);
    }
    result.size = full_groups * 3 + decode_final_group(text, full_groups * 4, out);
    return result;
}

}  // namespace ovelo
