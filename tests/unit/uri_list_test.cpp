/*
 * Feeds whole text/uri-list texts to local_paths_in_uri_list and compares the paths it returns.
 * Each line stands for itself: it gives one decoded path or is left out, without an error and
 * without stopping the lines after it.
 */
#include "host/uri_list.hpp"

#include <gtest/gtest.h>

namespace ovelo {
namespace {

using Paths = std::vector<std::string>;

TEST(LocalPathsInUriList, KeepsLocalFilesInOrder) {
    // Spaces around an entry are dropped, a blank or "#" line gives nothing, and a file named
    // twice is returned twice.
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
    // The remote and the non-UTF-8 entry each stand before a good one, so the result shows that
    // only the bad line is lost.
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
