/*
 * Checks has_render_node against real temporary folders filled with empty files, so that the entry
 * names alone decide the answer. A path that does not exist or is no folder must give false, not
 * an error.
 */
#include "host/render_node_posix.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "host_test_support.hpp"

namespace ovelo {
namespace {

using test::TempDir;
using test::write_file;

TEST(RenderNode, OnlyARenderNodeCounts) {
    const struct {
        std::initializer_list<const char*> entries;
        bool found;
    } cases[] = {
        {{"card0", "renderD128"}, true},
        {{"renderD129"}, true},
        {{"card0", "card1"}, false},  // a display device alone: no render node to composite with
        {{"by-path"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so no entry of an earlier one remains: a renderD128 left
        // over would turn the "card0", "card1" case true.
        TempDir dri;
        std::string listed;
        for (const char* name : c.entries) {
            write_file(dri / name, "");
            listed += std::string(name) + " ";
        }
        EXPECT_EQ(has_render_node(dri.path()), c.found) << listed;
    }
}

TEST(RenderNode, AMissingFolderOrAFileCountsAsNone) {
    TempDir dir;
    EXPECT_FALSE(has_render_node(dir / "dri"));
    write_file(dir / "file", "");
    EXPECT_FALSE(has_render_node(dir / "file"));
}

}  // namespace
}  // namespace ovelo
