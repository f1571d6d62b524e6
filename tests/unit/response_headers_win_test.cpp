/*
 * Pins the exact text of response headers: "Name: value" lines joined by CRLF, with none after the
 * last. Optional values that are empty add no line, and a name or value that could start a line of
 * its own is refused with std::invalid_argument.
 */
#include "shell/win/response_headers.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace ovelo::win {
namespace {

TEST(ResponseHeaders, ReplyHeadersCarryTheTypeAndTheCorsAnswer) {
    EXPECT_EQ(reply_headers("text/html", ""), "Content-Type: text/html");
    EXPECT_EQ(reply_headers("application/json", "http://ovelo.localhost"),
              "Content-Type: application/json\r\nAccess-Control-Allow-Origin: http://ovelo.localhost");
    EXPECT_EQ(reply_headers("text/html", "", "</a.woff2>; rel=preload"),
              "Content-Type: text/html\r\nLink: </a.woff2>; rel=preload");
    EXPECT_EQ(preflight_headers("http://ovelo.localhost"),
              "Access-Control-Allow-Origin: http://ovelo.localhost\r\n"
              "Access-Control-Allow-Methods: GET, POST\r\n"
              "Access-Control-Allow-Headers: Content-Type");
}

TEST(ResponseHeaders, NothingCanAddALineOfItsOwn) {
    using namespace std::string_literals;
    // The s suffix keeps the whole literal: "a\0b"s has three characters, where a plain C string
    // would end after the "a" and pass.
    for (const std::string& value : {"text/html\r\nSet-Cookie: x"s, "a\nb"s, "a\rb"s, "a\0b"s})
        EXPECT_THROW(reply_headers(value, ""), std::invalid_argument) << value;
    EXPECT_THROW(reply_headers("text/html", "http://x\r\nX: y"), std::invalid_argument);
    EXPECT_THROW(reply_headers("text/html", "", "<a>\r\nX: y"), std::invalid_argument);
    for (const std::string& name : {""s, "A:B"s, "A B"s, "A\nB"s})
        EXPECT_THROW(header_block({{name, "v"}}), std::invalid_argument) << name;
    EXPECT_EQ(header_block({}), "");
    // An empty value is allowed, unlike an empty name, and a colon is refused in names only.
    EXPECT_EQ(header_block({{"X-A", ""}, {"X-B", "b: c"}}), "X-A: \r\nX-B: b: c");
}

}  // namespace
}  // namespace ovelo::win
