/*
 * Checks the built configuration against the grant that decides which window and origin may use
 * the bridge. The expected origin is taken from the configuration itself, so the tests follow it
 * if it changes.
 */
#include "host/config.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "host/uri.hpp"

namespace ovelo {
namespace {

struct GrantCase {
    std::string window;
    std::string origin;
    bool allowed;
};

TEST(Grant, OnlyTheMainWindowAtTheAppOrigin) {
    const Config config = build_config();
    const std::string app = config.bridge.app_origin;  // "ovelo://localhost" here
    std::string upper_scheme = app;
    for (std::size_t i = 0; i < upper_scheme.find(':'); ++i)
        upper_scheme[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper_scheme[i])));
    const GrantCase cases[] = {
        {"main", app, true},
        {"main", app + "/", false},
        {"main", upper_scheme, false},
        {"main", app + ":1", false},
        {"main", app + ".evil.com", false},
        {"main", "https://localhost", false},
        {"main", "null", false},
        {"main", "", false},
        {"other", app, false},
        {"", app, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grant_allows(config.grant, c.window, c.origin), c.allowed) << c.window << " " << c.origin;
    }
}

TEST(Config, TheAppOriginIsTheOneTheGrantNames) {
    const Config config = build_config();
    ASSERT_EQ(config.windows.size(), 1u);
    EXPECT_TRUE(grant_allows(config.grant, config.windows[0].label, config.bridge.app_origin));
    // The origin worked out from the first page's address must equal the configured one, or the
    // app's own page would fail the grant.
    EXPECT_EQ(origin_of(config.bridge.app_origin + "/" + config.windows[0].page), config.bridge.app_origin);
}

}  // namespace
}  // namespace ovelo
