/*
 * Pins what decode_base64 returns and, for bad input, which fault it reports first and in what
 * words. A table of short texts goes through outcome, which turns bytes or a Base64Error into one
 * comparable string; random bytes then go through encode and back, to cover lengths the table
 * cannot.
 */
#include "host/base64.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace ovelo {
namespace {

// "ok <decimal bytes>" or the fault text.
std::string outcome(std::string_view text) {
    try {
        const ByteBuffer bytes = decode_base64(text);
        std::string result = "ok";
        // to_string prints each byte as a number, so 65 appears as "65" and unprintable bytes stay
        // readable. An exception other than Base64Error is not caught and fails the test.
        for (std::size_t i = 0; i < bytes.size; ++i) result += " " + std::to_string(bytes.data[i]);
        return result;
    } catch (const Base64Error& e) {
        return e.what();
    }
}

struct DecodeCase {
    // A std::string rather than a C string, so that a case can hold a NUL byte.
    std::string text;
    std::string expected;
};

// A wrong symbol wins over length and padding: "QQ\n" reports symbol 10. One symbol left over is a
// length fault, other missing padding a padding fault. Unused bits are judged only once the
// padding is right: in "QR==" R is 17, binary 010001, whose low four bits must be zero, yet "QR="
// is just "Invalid padding". "=AAA\n" reports the final newline, not the earlier sign.
TEST(DecodeBase64, ExactResultsAndFaultOrder) {
    const DecodeCase cases[] = {
        {"", "ok"},
        {"QQ==", "ok 65"},
        {"QUI=", "ok 65 66"},
        {"QUJD", "ok 65 66 67"},
        {"QUJDRA==", "ok 65 66 67 68"},
        {"+/+/", "ok 251 255 191"},
        {"//8=", "ok 255 255"},
        {"QQ", "Invalid padding"},
        {"QQ=", "Invalid padding"},
        {"QUJDRA", "Invalid padding"},
        {"QUJDREU", "Invalid padding"},
        {"QR=", "Invalid padding"},
        {"Q", "Invalid input length: 1"},
        {"QUJDR", "Invalid input length: 5"},
        {"QR==", "Invalid last symbol 82, offset 1."},
        {"QUJ=", "Invalid last symbol 74, offset 2."},
        {"/x==", "Invalid last symbol 120, offset 1."},
        {"QQ=A", "Invalid symbol 61, offset 2."},
        {"Q===", "Invalid symbol 61, offset 1."},
        {"====", "Invalid symbol 61, offset 0."},
        {"=", "Invalid symbol 61, offset 0."},
        {"AAAA=", "Invalid symbol 61, offset 4."},
        {"QQ==QQ==", "Invalid symbol 61, offset 2."},
        {"A===A===", "Invalid symbol 61, offset 1."},
        {"QUJDRA===", "Invalid symbol 61, offset 6."},
        {"QUJD\nRA==", "Invalid symbol 10, offset 4."},
        {"QU JD", "Invalid symbol 32, offset 2."},
        {"QQ==\n", "Invalid symbol 10, offset 4."},
        {"=AAA\n", "Invalid symbol 10, offset 4."},
        {"QQ\n", "Invalid symbol 10, offset 2."},
        {"-_-_", "Invalid symbol 45, offset 0."},
        {"QQ-=", "Invalid symbol 45, offset 2."},
        {"QUJD\xC3\xA9", "Invalid symbol 195, offset 4."},
        // Faults deep in a long text, where groups are decoded two at a time, and a NUL byte.
        {"QUJDQUJDQUJDQUJD"
         "QU*D"
         "QUJD",
         "Invalid symbol 42, offset 18."},
        {"QUJDQUJDQUJDQUJD"
         "QUJD"
         "QU*D"
         "QUJD",
         "Invalid symbol 42, offset 22."},
        {"QU*DQUJDQUJD", "Invalid symbol 42, offset 2."},
        {std::string("QUJD\0UJD", 8), "Invalid symbol 0, offset 4."},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << "input: " << c.text;
}

// A plain encoder, written apart from the decoder, for round trips.
std::string encode(const std::vector<std::uint8_t>& bytes) {
    static constexpr char symbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make one 24-bit number, read out six bits at a time: 65 66 67 gives 16 20 9
        // 3, which is QUJD.
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6) text += symbols[(v >> s) & 63];
    }
    // The shifts leave the unused low bits zero, as the decoder demands: a single 65 gives 16 and
    // 16, so "QQ==".
    if (bytes.size() - i == 1) {
        const unsigned v = bytes[i] << 16;
        text += {symbols[v >> 18], symbols[(v >> 12) & 63], '=', '='};
    } else if (bytes.size() - i == 2) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        text += {symbols[v >> 18], symbols[(v >> 12) & 63], symbols[(v >> 6) & 63], '='};
    }
    return text;
}

TEST(DecodeBase64, RoundTripsRandomBytesOfEveryLengthClass) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937_64 random(20240611);
    std::vector<std::size_t> sizes;
    for (std::size_t n = 0; n < 64; ++n) sizes.push_back(n);
    // The first three leave 1, 2 and 0 bytes after the last full group; 3 << 20 bytes encode to
    // exactly 4 MiB without padding.
    for (const std::size_t n : {1000000u, 1000001u, 1000002u, 3u << 20}) sizes.push_back(n);
    for (const std::size_t n : sizes) {
        std::vector<std::uint8_t> bytes(n);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        const ByteBuffer decoded = decode_base64(encode(bytes));
        // Must stop on a wrong size, since the comparison below reads n bytes from the decoded
        // buffer.
        ASSERT_EQ(decoded.size, n);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), decoded.data.get())) << "size " << n;
    }
}

}  // namespace
}  // namespace ovelo
