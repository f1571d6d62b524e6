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
    const auto list = [](const List& arguments) { return collect_pending(arguments).list; };
    EXPECT_EQ(list({}), List{});
    EXPECT_EQ(list({"a.pdf", "notes.txt", "B.PDF", "c.pdf"}), (List{"a.pdf", "B.PDF", "c.pdf"}));
    EXPECT_EQ(list({"a.pdf", "notes.txt", "b.PDF", "a.pdf"}), (List{"a.pdf", "b.PDF", "a.pdf"}));
    // Arguments are not options and are kept unchanged, never made absolute or checked for existence.
    EXPECT_EQ(list({"--help", "-x.pdf", "../no/such/dir/y.pdf"}), (List{"-x.pdf", "../no/such/dir/y.pdf"}));
}

// A name that is not UTF-8 is listed as its text and opens as itself; the rule still leaves out what is no PDF.
TEST(CollectPending, ListsANameThatIsNotUtf8AsTextThatOpensTheName) {
    using List = std::vector<std::string>;
    const std::string latin1 = "r\xE9sum\xE9.pdf";
    const std::string utf8 = "r\xC3\xA9sum\xC3\xA9.pdf";
    const struct {
        List arguments;
        List list;
        List opened;  // what read_pdf opens for each listed text
    } cases[] = {
        {{latin1}, {utf8}, {latin1}},
        {{utf8}, {utf8}, {utf8}},
        {{"dir\xFF/a.pdf", "a.pdf"}, {"dir\xC3\xBF/a.pdf", "a.pdf"}, {"dir\xFF/a.pdf", "a.pdf"}},
        {{latin1, latin1}, {utf8, utf8}, {latin1, latin1}},
        // Not PDF paths, as text or as bytes: left out without a word.
        {{"r\xE9sum\xE9.txt", "a.pdf\xE9", "\xE9.pdf/x"}, {}, {}},
        // Two names of the same text: the first keeps it, the other cannot be asked for apart from it.
        {{latin1, utf8}, {utf8}, {latin1}},
        {{utf8, latin1, utf8}, {utf8, utf8}, {utf8, utf8}},
    };
    for (const auto& c : cases) {
        const CommandLineFiles files = collect_pending(c.arguments);
        const std::string label = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(files.list, c.list) << label;
        List opened;
        for (const std::string& text : files.list) opened.push_back(files.names.to_open(text));
        EXPECT_EQ(opened, c.opened) << label;
    }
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
