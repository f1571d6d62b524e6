// The strict base64 decoder against a slow reference written straight from the rules: same accept or reject,
// the same bytes, and the same fault text.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "fuzz_check.hpp"
#include "host/base64.hpp"

namespace {

using ovelo::fuzz::require;

// The symbol's value, or nothing for a byte outside the standard alphabet ("=" included).
std::optional<unsigned> symbol_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return std::nullopt;
}

std::string symbol_fault(unsigned char c, std::size_t offset) {
    return "Invalid symbol " + std::to_string(c) + ", offset " + std::to_string(offset) + ".";
}

// Decoded bytes, or the text of the first fault, checked in the documented order.
std::variant<std::string, std::string> reference_decode(std::string_view text) {
    using Result = std::variant<std::string, std::string>;
    const auto fault = [](std::string t) { return Result(std::in_place_index<1>, std::move(t)); };
    const std::size_t n = text.size();
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (n == 0) return Result(std::in_place_index<0>);

    // A text of length 4k+1 whose last byte could never belong to any group.
    if (n % 4 == 1 && at(n - 1) != '=' && !symbol_value(at(n - 1))) return fault(symbol_fault(at(n - 1), n - 1));

    // Every group before the final one (1 to 4 bytes) must be four symbols.
    const std::size_t final_start = n % 4 == 0 ? n - 4 : n - n % 4;
    for (std::size_t i = 0; i < final_start; ++i)
        if (!symbol_value(at(i))) return fault(symbol_fault(at(i), i));

    std::optional<std::size_t> first_pad;
    for (std::size_t i = final_start; i < n; ++i) {
        const std::size_t position = i - final_start;
        if (at(i) == '=') {
            if (position < 2) return fault(symbol_fault('=', i));
            if (!first_pad) first_pad = i;
        } else if (first_pad) {
            return fault(symbol_fault('=', *first_pad));
        } else if (!symbol_value(at(i))) {
            return fault(symbol_fault(at(i), i));
        }
    }
    const std::size_t symbols = (first_pad ? *first_pad : n) - final_start;
    if (symbols == 1) return fault("Invalid input length: " + std::to_string(n));
    if (n - final_start != 4) return fault("Invalid padding");

    // Bit by bit: six bits in per symbol, a byte out per eight; what is left over must be zero.
    std::string out;
    std::uint32_t bits = 0;
    int bit_count = 0;
    for (std::size_t i = 0; i < final_start + symbols; ++i) {
        bits = (bits << 6) | *symbol_value(at(i));
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            out.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
            bits &= (1u << bit_count) - 1;
        }
    }
    if (bits != 0) {
        const std::size_t last = final_start + symbols - 1;
        return fault("Invalid last symbol " + std::to_string(at(last)) + ", offset " + std::to_string(last) + ".");
    }
    return Result(std::in_place_index<0>, std::move(out));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text = ovelo::fuzz::as_text(data, size);
    const auto expected = reference_decode(text);
    try {
        const ovelo::ByteBuffer decoded = ovelo::decode_base64(text);
        if (const auto* fault = std::get_if<1>(&expected))
            require(false, "decoder accepted a text the rules refuse", *fault);
        const std::string& bytes = std::get<0>(expected);
        require(decoded.size == bytes.size(), "decoded length differs");
        require(decoded.size == 0 || decoded.data != nullptr, "no buffer for decoded bytes");
        require(std::string_view(reinterpret_cast<const char*>(decoded.data.get()), decoded.size) == bytes,
                "decoded bytes differ");
    } catch (const ovelo::Base64Error& e) {
        const auto* fault = std::get_if<1>(&expected);
        require(fault != nullptr, "decoder refused a valid text", e.what());
        require(*fault == e.what(), "fault text differs: expected then got", *fault + " | " + e.what());
    }
    return 0;
}
