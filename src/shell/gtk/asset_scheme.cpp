#include "shell/gtk/asset_scheme.hpp"

#include <exception>
#include <memory>
#include <string>

#include "host/assets.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/scheme_response.hpp"

namespace ovelo::gtk {
namespace {

// A request being answered; it is finished on the main thread, and not at all once its view is gone.
struct AssetRequest {
    explicit AssetRequest(WebKitURISchemeRequest* r)
        : request(ref_object(r).release()), view(webkit_uri_scheme_request_get_web_view(r)), had_view(view.get()) {}
    bool view_gone() { return had_view && !view.get(); }
    MainThreadPtr<WebKitURISchemeRequest> request;
    WeakRef<WebKitWebView> view;
    const bool had_view;
};

}  // namespace

// Decoding a larger file takes milliseconds (the worker script about 5). Done on the main thread, it held
// up the streaming of the files already answered, the page's first script among them.
void serve_asset(WebKitURISchemeRequest* request, Shell& pool) {
    OVELO_ASSERT_MAIN_THREAD();
    auto pending = std::make_shared<AssetRequest>(request);
    auto decode = [pending, uri = std::string(webkit_uri_scheme_request_get_uri(request))] {
        std::shared_ptr<AssetResponse> asset;
        std::string failure;
        try {
            asset = std::make_shared<AssetResponse>(resolve_request(uri));
        } catch (const std::exception& e) {
            failure = e.what();
        }
        invoke_on_main([pending, asset, failure] {
            if (pending->view_gone()) return;
            if (!asset) {
                fail_request(pending->request.get(), failure.c_str());
                return;
            }
            try {
                finish_request(pending->request.get(),
                               Reply{200, asset->content_type, std::move(asset->body), asset->link}, {});
            } catch (const std::exception& e) {
                fail_request(pending->request.get(), e.what());
            }
        });
    };
    try {
        pool.spawn(decode);
    } catch (const std::exception&) {
        decode();  // no task could start: the file is still served
    }
}

}  // namespace ovelo::gtk
