/*
 * Checks the decisions on where an address may go: load in place, open outside or be dropped. One
 * rule covers navigation within a page, one covers new windows, and one tells when the main frame
 * has to return to the app.
 */
#include "host/navigation.hpp"

#include <gtest/gtest.h>

namespace ovelo {
namespace {

constexpr std::string_view k_app = "ovelo://localhost";

struct NavigationCase {
    const char* uri;
    bool link_clicked;
    Navigation expected;
};

// App pages load with or without a click, while web and mail links need one to open outside.
// Schemes match in any letter case, but about:blank must match exactly, so "about:blank#x" is
// dropped.
TEST(DecideNavigation, ThePageStaysHomeAndWebLinksGoOutside) {
    const NavigationCase cases[] = {
        {"ovelo://localhost/index.html", false, Navigation::Load},
        {"ovelo://localhost/index.html#page=2", true, Navigation::Load},
        {"about:blank", false, Navigation::Load},
        {"about:srcdoc", false, Navigation::Load},
        {"https://morvix.com/", true, Navigation::OpenOutside},
        {"HTTP://morvix.com/", true, Navigation::OpenOutside},
        {"mailto:hello@morvix.com", true, Navigation::OpenOutside},
        {"https://morvix.com/", false, Navigation::Drop},  // a script's redirect, not the user's click
        {"file:///etc/passwd", true, Navigation::Drop},
        {"javascript:alert(1)", true, Navigation::Drop},
        {"data:text/html,x", true, Navigation::Drop},
        {"ovelo://localhost.evil.com/", true, Navigation::Drop},
        {"ipc://localhost/read_pdf", true, Navigation::Drop},
        {"about:blank#x", false, Navigation::Drop},
        {"", true, Navigation::Drop},
    };
    for (const auto& c : cases) EXPECT_EQ(decide_navigation(c.uri, k_app, c.link_clicked), c.expected) << c.uri;
}

// No click flag is passed here. Even the app's own page is dropped, and "https" without its colon
// is not a link.
TEST(DecideNewWindow, NeverOpensOneOfOurOwn) {
    const std::pair<const char*, Navigation> cases[] = {
        {"https://morvix.com/", Navigation::OpenOutside},   {"mailto:a@b", Navigation::OpenOutside},
        {"ovelo://localhost/index.html", Navigation::Drop}, {"file:///tmp/a.pdf", Navigation::Drop},
        {"blob:ovelo://localhost/1", Navigation::Drop},     {"https", Navigation::Drop},
    };
    for (const auto& [uri, expected] : cases) EXPECT_EQ(decide_new_window(uri), expected) << uri;
}

// about:blank and about:srcdoc may load under decide_navigation, which is not told the frame, but
// the main frame must not stay on them.
TEST(MainFrameMustGoHome, AnythingOffTheAppOrigin) {
    EXPECT_FALSE(main_frame_must_go_home("ovelo://localhost/index.html", k_app));
    EXPECT_FALSE(main_frame_must_go_home("ovelo://localhost/index.html?x#y", k_app));
    for (const char* uri :
         {"about:blank", "about:srcdoc", "data:text/html,x", "https://morvix.com/", "ovelo://localhost.evil.com/", ""})
        EXPECT_TRUE(main_frame_must_go_home(uri, k_app)) << uri;
}

}  // namespace
}  // namespace ovelo
