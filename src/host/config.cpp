#include "host/config.hpp"

#include <algorithm>

#include "identity.hpp"  // generated from identity.hpp.in

namespace ovelo {

Config build_config() {
    Config config;
    config.identity = Identity{
        .product_name = identity::product_name,
        .version = identity::version,
        .identifier = identity::identifier,
    };

    WindowConfig main_window;
    main_window.label = "main";
    main_window.page = "index.html";
    main_window.title = "Ovelo";
    main_window.inner_size = {1100, 800};
    main_window.min_inner_size = {420, 480};
    config.windows.push_back(std::move(main_window));

#ifdef _WIN32
    // WebView2 serves custom content only at http(s) addresses: the page is at a local pseudo-host, and its
    // calls go to a path of the page's own origin that no page file can take (the staged files never start
    // with a dot). Same-origin calls need no CORS, which WebView2 does not carry reliably for POST bodies.
    config.bridge.app_scheme = "http";
    config.bridge.app_origin = "http://ovelo.localhost";
    config.bridge.ipc_scheme = "http";
    config.bridge.command_base = "http://ovelo.localhost/.ipc/";
#else
    config.bridge.app_scheme = "ovelo";
    config.bridge.app_origin = "ovelo://localhost";
    config.bridge.ipc_scheme = "ipc";
    config.bridge.command_base = "ipc://localhost/";
    config.bridge.file_reader = "__oveloReadFile";
#endif
    config.bridge.slice_path = "slice/";
    config.bridge.slices_type = "application/vnd.ovelo.slices+json";
    config.bridge.upload_path = "upload/";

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

}  // namespace ovelo
