#include "host/config.hpp"

#include <algorithm>

namespace ovelo {

Config build_config() {
    Config config;
    config.identity = Identity{
        .product_name = "Ovelo",
        .version = "1.0.0",
        .identifier = "com.morvix.ovelo",
        .description = "Ovelo, a simple offline PDF viewer from Morvix",
        .authors = "Morvix",
        .package_name = "ovelo",
    };

    WindowConfig main_window;
    main_window.label = "main";
    main_window.page = "index.html";
    main_window.title = "Ovelo";
    main_window.inner_size = {1100, 800};
    main_window.min_inner_size = {420, 480};
    config.windows.push_back(std::move(main_window));

    config.bridge.app_scheme = "ovelo";
    config.bridge.ipc_scheme = "ipc";
    config.bridge.host = "localhost";
    config.bridge.app_origin = config.bridge.app_scheme + "://" + config.bridge.host;

    config.grant.windows = {"main"};
    config.grant.origins = {config.bridge.app_origin};
    return config;
}

bool grant_allows(const PermissionGrant& grant, std::string_view window, std::string_view origin) {
    auto has = [](const std::vector<std::string>& list, std::string_view value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    return has(grant.windows, window) && has(grant.origins, origin);
}

std::string page_uri(const BridgeConfig& bridge, const WindowConfig& window) {
    return bridge.app_origin + "/" + window.page;
}

std::string origin_of(std::string_view uri) {
    const auto scheme_end = uri.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
    const auto authority_end = uri.find_first_of("/?#", scheme_end + 3);
    const auto origin = uri.substr(0, authority_end);
    if (origin.size() == scheme_end + 3) return {};  // no host
    return std::string(origin);
}

}  // namespace ovelo
