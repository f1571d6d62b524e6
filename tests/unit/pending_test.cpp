#include "host/pending.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ovelo {
namespace {

// Of the arguments after the program's path (the command-line tests check that the path itself is dropped).
TEST(CollectPending, KeepsPdfArgumentsInOrderWithDuplicates) {
    using List = std::vector<std::string>;
    EXPECT_EQ(collect_pending({}), List{});
    EXPECT_EQ(collect_pending({"a.pdf", "notes.txt", "B.PDF", "c.pdf"}), (List{"a.pdf", "B.PDF", "c.pdf"}));
    EXPECT_EQ(collect_pending({"a.pdf", "notes.txt", "b.PDF", "a.pdf"}), (List{"a.pdf", "b.PDF", "a.pdf"}));
    // Arguments are not options and are kept unchanged, never made absolute or checked for existence.
    EXPECT_EQ(collect_pending({"--help", "-x.pdf", "../no/such/dir/y.pdf"}), (List{"-x.pdf", "../no/such/dir/y.pdf"}));
}

TEST(CollectPending, SkipsArgumentsThatAreNotUtf8) {
    EXPECT_EQ(collect_pending({"caf\xE9.pdf", "caf\xC3\xA9.pdf", "\xED\xA0\x80.pdf"}),
              std::vector<std::string>{"caf\xC3\xA9.pdf"});
}

TEST(Pending, TakeEmptiesTheList) {
    Pending pending({"a.pdf", "a.pdf"});
    EXPECT_EQ(pending.take(), (std::vector<std::string>{"a.pdf", "a.pdf"}));
    EXPECT_TRUE(pending.take().empty());
}

TEST(Pending, ConcurrentTakersNeverBothReceiveTheList) {
    for (int round = 0; round < 200; ++round) {
        Pending pending({"a.pdf", "b.pdf"});
        std::vector<std::string> first, second;
        std::thread t1([&] { first = pending.take(); });
        std::thread t2([&] { second = pending.take(); });
        t1.join();
        t2.join();
        EXPECT_EQ(first.size() + second.size(), 2u);
    }
}

}  // namespace
}  // namespace ovelo
