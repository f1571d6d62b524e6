/*
 * Covers the URI helpers from the bottom up: splitting a text into its parts, taking the origin
 * from it, decoding percent pairs, and turning file URLs, alone or in a list, into local paths.
 * The tests are tables of input and expected result, and they share no state, so a case can be
 * added or moved freely. Malformed input is expected to give an empty or absent result, or to stay
 * as it was.
 */
#include "host/uri.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ovelo {
namespace {

// An optional part is nullopt when its delimiter is missing and "" when the delimiter is there
// with nothing after it. The path has no delimiter, so it is always present, though it may be
// empty.
struct SplitCase {
    const char* text;
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

TEST(SplitUri, TellsAbsentPartsFromEmptyOnes) {
    using std::nullopt;
    const SplitCase cases[] = {
        {"ovelo://localhost/index.html?a=b#c", "ovelo", "localhost", "/index.html", "a=b", "c"},
        {"ovelo://localhost", "ovelo", "localhost", "", nullopt, nullopt},
        {"file:///tmp/a.pdf", "file", "", "/tmp/a.pdf", nullopt, nullopt},
        {"file:/tmp/a.pdf", "file", nullopt, "/tmp/a.pdf", nullopt, nullopt},
        {"about:blank", "about", nullopt, "blank", nullopt, nullopt},
        {"mailto:a@morvix.com", "mailto", nullopt, "a@morvix.com", nullopt, nullopt},
        {"/pdf.min.js?x#y", nullopt, nullopt, "/pdf.min.js", "x", "y"},
        {"index.html", nullopt, nullopt, "index.html", nullopt, nullopt},
        {"//pdf.min.js", nullopt, "pdf.min.js", "", nullopt, nullopt},
        {"/a:b", nullopt, nullopt, "/a:b", nullopt, nullopt},
        {"://localhost/", nullopt, nullopt, "://localhost/", nullopt, nullopt},
        {"/index.html?u=ovelo://localhost/x#?y", nullopt, nullopt, "/index.html", "u=ovelo://localhost/x", "?y"},
        {"?#", nullopt, nullopt, "", "", ""},
        {"", nullopt, nullopt, "", nullopt, nullopt},
    };
    for (const auto& c : cases) {
        const UriParts parts = split_uri(c.text);
        EXPECT_EQ(parts.scheme, c.scheme) << c.text;
        EXPECT_EQ(parts.authority, c.authority) << c.text;
        EXPECT_EQ(parts.path, c.path) << c.text;
        EXPECT_EQ(parts.query, c.query) << c.text;
        EXPECT_EQ(parts.fragment, c.fragment) << c.text;
    }
}

struct OriginCase {
    std::string uri;
    std::string origin;
};

TEST(OriginOf, TakesSchemeAndAuthorityOnly) {
    // Port and user name stay in the origin, and a longer host such as localhost.evil.com comes
    // back whole, so callers must compare origins for equality and not by prefix. Without a scheme
    // or with an absent or empty authority the origin is "".
    const OriginCase cases[] = {
        {"ovelo://localhost/index.html", "ovelo://localhost"},
        {"ovelo://localhost", "ovelo://localhost"},
        {"ovelo://localhost?x#y", "ovelo://localhost"},
        {"ovelo://localhost:8080/a", "ovelo://localhost:8080"},
        {"ovelo://localhost.evil.com/index.html", "ovelo://localhost.evil.com"},
        {"ovelo://user@localhost/", "ovelo://user@localhost"},
        {"https://morvix.com/", "https://morvix.com"},
        {"http://ovelo.localhost/index.html", "http://ovelo.localhost"},
        {"about:blank", ""},
        {"null", ""},
        {"ovelo:///index.html", ""},
        {"://localhost/", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(origin_of(c.uri), c.origin) << c.uri;
}

struct DecodeCase {
    const char* in;
    // A std::string, since the result of "%00" is one zero byte, which a C string could not tell
    // from an empty one.
    std::string out;
};

TEST(PercentDecode, DecodesHexPairsAndKeepsEverythingElse) {
    // A "%" without two hex digits after it is kept, and decoding goes on behind it: "%4g%41"
    // gives "%4gA". "%2541" turns "%25" into "%" and copies "41". A "+" is not a space here.
    const DecodeCase cases[] = {
        {"", ""},
        {"plain/path.js", "plain/path.js"},
        {"%2E%2e", ".."},
        {"%41%62c", "Abc"},
        {"a+b", "a+b"},
        {"%20", " "},
        {"%00", std::string(1, '\0')},
        {"%ff", "\xff"},
        {"%", "%"},
        {"%4", "%4"},
        {"%zz", "%zz"},
        {"%4g%41", "%4gA"},
        {"100%", "100%"},
        {"%2541", "%41"},  // decoded once, not twice
    };
    for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << '"' << c.in << '"';
}

TEST(FileUriToPath, LocalFileUrlsBecomePaths) {
    // Scheme and "localhost" match in any letter case, and query and fragment are dropped. In
    // "100%.pdf" the "%" has no hex pair after it, so it stays part of the name.
    const std::pair<const char*, const char*> cases[] = {
        {"file:///home/u/Report%202024.pdf", "/home/u/Report 2024.pdf"},
        {"file://localhost/tmp/a.pdf", "/tmp/a.pdf"},
        {"FILE://LocalHost/tmp/a.pdf", "/tmp/a.pdf"},
        {"file:/tmp/a.pdf", "/tmp/a.pdf"},
        {"file:///tmp/caf%C3%A9%2Epdf", "/tmp/caf\xC3\xA9.pdf"},
        {"file:///tmp/100%.pdf", "/tmp/100%.pdf"},
        {"file:///tmp/a.pdf?x=1#top", "/tmp/a.pdf"},
    };
    for (const auto& [uri, path] : cases) EXPECT_EQ(file_uri_to_path(uri), std::optional<std::string>(path)) << uri;
}

TEST(FileUriToPath, OtherUrlsHaveNoLocalPath) {
    // Refused for different reasons: another scheme or host, a path that does not start with "/",
    // no path at all, or a decoded zero byte, at which a system call would cut the name short.
    for (const char* uri : {"https://morvix.com/a.pdf", "smb://server/share/a.pdf", "file://server/share/a.pdf",
                            "file:a.pdf", "file://", "file:///tmp/a%00.pdf", "/tmp/a.pdf", "", "fil"})
        EXPECT_EQ(file_uri_to_path(uri), std::nullopt) << uri;
}

using Paths = std::vector<std::string>;

TEST(LocalPathsInUriList, KeepsLocalFilesInOrder) {
    // Both CRLF and a bare LF end an entry, and the last one needs neither.
    const std::pair<const char*, Paths> cases[] = {
        {"file:///tmp/a.pdf\r\nfile:///tmp/notes.txt\r\n", {"/tmp/a.pdf", "/tmp/notes.txt"}},
        {"file:///tmp/a.pdf\nfile:///tmp/b.pdf", {"/tmp/a.pdf", "/tmp/b.pdf"}},  // LF only, no final break
        {"# dragged from a file manager\r\nfile:///home/u/My%20Scan.PDF\r\n", {"/home/u/My Scan.PDF"}},
        {"  file://localhost/tmp/a.pdf \r\n\r\n", {"/tmp/a.pdf"}},
        {"file:///tmp/a.pdf\r\nfile:///tmp/a.pdf\r\n", {"/tmp/a.pdf", "/tmp/a.pdf"}},
        {"file:///tmp/caf%C3%A9.pdf\r\n", {"/tmp/caf\xC3\xA9.pdf"}},
    };
    for (const auto& [text, paths] : cases) EXPECT_EQ(local_paths_in_uri_list(text), paths) << text;
}

TEST(LocalPathsInUriList, LeavesOutWhatIsNotALocalTextPath) {
    // A comment or a foreign URL gives no empty string in its place, so the result may be shorter
    // than the list.
    const std::pair<const char*, Paths> cases[] = {
        {"", {}},
        {"\r\n# only a comment\r\n", {}},
        {"https://morvix.com/a.pdf\r\nfile:///tmp/b.pdf\r\n", {"/tmp/b.pdf"}},
        {"file://server/share/a.pdf\r\nsmb://server/b.pdf\r\n", {}},
        {"file:///tmp/%FF.pdf\r\nfile:///tmp/ok.pdf\r\n", {"/tmp/ok.pdf"}},  // not UTF-8
        {"file:///tmp/a%00.pdf\r\n", {}},
    };
    for (const auto& [text, paths] : cases) EXPECT_EQ(local_paths_in_uri_list(text), paths) << text;
}

}  // namespace
}  // namespace ovelo
