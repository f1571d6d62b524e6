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
        finish_request(request, ReplyHead{200, asset.content_type, {}}, std::move(asset.body));
    } catch (const std::exception& e) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, e.what());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
    }
}

}  // namespace ovelo::gtk
