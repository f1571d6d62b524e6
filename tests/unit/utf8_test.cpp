/*
 * Checks three text helpers: text_of_name, which turns the raw bytes of a name into valid UTF-8,
 * trim_white_space and is_valid_utf8. The trimming tests build most of their input from code
 * points through the local utf8 encoder, so a mistake in the tested code is not repeated in the
 * expected text. The other cases spell out their bytes, and converted names are also passed to
 * is_valid_utf8. The tests share only constant tables and can run in any order.
 */
#include "host/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ovelo {
namespace {

// Encodes one code point as UTF-8, independently of the code under test.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00A0 takes this branch: 0xA0 >> 6 is 2, which gives C2, and the low six bits, 0x20,
        // give A0.
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The 25 characters with Unicode's White_Space property. They take one to three bytes in UTF-8, so
// trimming has to go by characters, not bytes.
constexpr char32_t white_space[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
// Several sit right beside a white space character, such as U+200B after U+200A, so a range that
// reaches one too far fails.
constexpr char32_t not_white_space[] = {0xFEFF, 0x200B, 0x1C,   0x1D,   0x1E,    0x1F,
                                        0x00,   0x180E, 0x2060, 0x3001, 0x1F600, 'x'};

TEST(TextOfName, KeepsUtf8AndReadsEveryOtherByteAsLatin1) {
    // A hex escape swallows every hex digit after it, so in a new case the character following an
    // escape must not be 0-9 or a-f.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"dir/a b.pdf", "dir/a b.pdf"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80.pdf", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80.pdf"},
        {"r\xE9sum\xE9.pdf", "r\xC3\xA9sum\xC3\xA9.pdf"},
        {"\x80\xFF", "\xC2\x80\xC3\xBF"},
        // Cut short, overlong, a surrogate, beyond U+10FFFF: each byte on its own.
        {"\xE2\x82.pdf", "\xC3\xA2\xC2\x82.pdf"},
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        // A valid character right after a stray byte is kept whole.
        {"\xE9\xC3\xA9", "\xC3\xA9\xC3\xA9"},
    };
    for (const auto& [name, text] : cases) {
        EXPECT_EQ(text_of_name(name), text) << ::testing::PrintToString(name);
        EXPECT_TRUE(is_valid_utf8(text_of_name(name)));
    }
}

TEST(TrimWhiteSpace, RemovesEveryWhiteSpaceCharacterOnBothSides) {
    for (const char32_t c : white_space) {
        const std::string ws = utf8(c);
        EXPECT_EQ(trim_white_space(ws + "a b" + ws + ws), "a b") << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(trim_white_space(ws), "") << std::hex << static_cast<unsigned>(c);
    }
}

TEST(TrimWhiteSpace, KeepsEverythingElse) {
    for (const char32_t c : not_white_space) {
        const std::string other = utf8(c);
        // The space after the kept character stays, because trimming from the left has already
        // stopped.
        EXPECT_EQ(trim_white_space(other + " a "), other + " a") << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(trim_white_space(" a " + other), "a " + other) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(TrimWhiteSpace, CasesFromTheSaveDialog) {
    EXPECT_EQ(trim_white_space("  Report 2024.pdf "), "Report 2024.pdf");
    EXPECT_EQ(trim_white_space("\xC2\xA0 \xC2\xA0"), "");
    EXPECT_EQ(trim_white_space(""), "");
    // Broken UTF-8 is not white space: trimming stops at it, even when it looks like part of a space.
    EXPECT_EQ(trim_white_space(" \xA0x\xC2 "), "\xA0x\xC2");
    // E3 80 begins U+3000, which is E3 80 80, but the third byte is absent.
    EXPECT_EQ(trim_white_space("\xE3\x80 x"), "\xE3\x80 x");
}

TEST(IsValidUtf8, AcceptsTextAndRejectsBrokenSequences) {
    EXPECT_TRUE(is_valid_utf8(""));
    EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    for (const char* broken : {"\xE9", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80"})
        EXPECT_FALSE(is_valid_utf8(broken)) << broken;
}

}  // namespace
}  // namespace ovelo
