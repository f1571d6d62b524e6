#include "host/config.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ovelo {
namespace {

struct OriginCase {
    std::string uri;
    std::string origin;
};

TEST(OriginOf, TakesSchemeAndAuthorityOnly) {
    const OriginCase cases[] = {
        {"ovelo://localhost/index.html", "ovelo://localhost"},
        {"ovelo://localhost", "ovelo://localhost"},
        {"ovelo://localhost?x#y", "ovelo://localhost"},
        {"ovelo://localhost:8080/a", "ovelo://localhost:8080"},
        {"ovelo://localhost.evil.com/index.html", "ovelo://localhost.evil.com"},
        {"ovelo://user@localhost/", "ovelo://user@localhost"},
        {"https://morvix.com/", "https://morvix.com"},
        {"about:blank", ""},
        {"null", ""},
        {"ovelo:///index.html", ""},
        {"://localhost/", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(origin_of(c.uri), c.origin) << c.uri;
}

struct GrantCase {
    std::string window;
    std::string origin;
    bool allowed;
};

TEST(Grant, OnlyTheMainWindowAtTheAppOrigin) {
    const Config config = build_config();
    const GrantCase cases[] = {
        {"main", "ovelo://localhost", true},
        {"main", "ovelo://localhost/", false},
        {"main", "OVELO://localhost", false},
        {"main", "ovelo://localhost:1", false},
        {"main", "ovelo://localhost.evil.com", false},
        {"main", "https://localhost", false},
        {"main", "null", false},
        {"main", "", false},
        {"other", "ovelo://localhost", false},
        {"", "ovelo://localhost", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grant_allows(config.grant, c.window, c.origin), c.allowed) << c.window << " " << c.origin;
    }
}

TEST(Config, TheAppOriginIsTheOneTheGrantNames) {
    const Config config = build_config();
    ASSERT_EQ(config.windows.size(), 1u);
    EXPECT_TRUE(grant_allows(config.grant, config.windows[0].label, config.bridge.app_origin));
    EXPECT_EQ(origin_of(config.bridge.app_origin + "/" + config.windows[0].page), config.bridge.app_origin);
}

}  // namespace
}  // namespace ovelo
