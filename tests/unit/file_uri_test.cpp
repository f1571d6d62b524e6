/*
 * Checks how file URLs become local paths, and that everything else gives no path at all.
 */
#include "host/file_uri.hpp"

#include <gtest/gtest.h>

namespace ovelo {
namespace {

TEST(FileUriToPath, LocalFileUrlsBecomePaths) {
    // Scheme and host match in any letter case, and the query and fragment are dropped. %2E
    // decodes to a dot, while the % in 100%.pdf has no two hex digits after it and stays.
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
    // Another host, a relative path, an empty path, an encoded NUL and a plain path without a
    // scheme are all refused.
    for (const char* uri : {"https://morvix.com/a.pdf", "smb://server/share/a.pdf", "file://server/share/a.pdf",
                            "file:a.pdf", "file://", "file:///tmp/a%00.pdf", "/tmp/a.pdf", "", "fil"})
        EXPECT_EQ(file_uri_to_path(uri), std::nullopt) << uri;
}

}  // namespace
}  // namespace ovelo
