// Where a command request comes from when the web view leaves the Origin header out of same-origin requests.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/win/web_requests.hpp"

namespace ovelo::win {
namespace {

TEST(CallerOriginWin, TheHeaderOrTheSameOriginPage) {
    const std::string page = "http://ovelo.localhost/index.html";
    const std::string call = "http://ovelo.localhost/.ipc/read_pdf";
    const struct {
        std::optional<std::string> header;
        std::string uri;
        std::optional<std::string> page;
        std::optional<std::string> origin;
    } cases[] = {
        {"http://ovelo.localhost", call, page, "http://ovelo.localhost"},
        {"https://example.com", call, page, "https://example.com"},  // the header wins; the caller check refuses it
        {std::nullopt, call, page, "http://ovelo.localhost"},        // same-origin: the page's own
        {std::nullopt, call, "https://example.com/", std::nullopt},  // a page elsewhere has no claim
        {std::nullopt, "http://ipc.localhost/read_pdf", page, std::nullopt},  // cross-origin without a header
        {std::nullopt, call, std::nullopt, std::nullopt},                     // no page loaded
        {std::nullopt, call, "about:blank", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(caller_origin(c.header, c.uri, c.page), c.origin) << c.uri << " from " << c.page.value_or("-");
}

}  // namespace
}  // namespace ovelo::win
