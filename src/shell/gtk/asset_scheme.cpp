/*
 * Looks up the requested URI and finishes the request with status 200 and the asset's body, or
 * fails it with the exception's text so that nothing unwinds into WebKit.
 */
#include "shell/gtk/asset_scheme.hpp"

#include <exception>

#include "host/assets.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/scheme_response.hpp"

namespace ovelo::gtk {

void serve_asset(WebKitURISchemeRequest* request) {
    OVELO_ASSERT_MAIN_THREAD();
    try {
        AssetResponse asset = resolve_request(webkit_uri_scheme_request_get_uri(request));
        finish_request(request, Reply{200, asset.content_type, std::move(asset.body), asset.link}, {});
    } catch (const std::exception& e) {
        fail_request(request, e.what());
    }
}

}  // namespace ovelo::gtk
