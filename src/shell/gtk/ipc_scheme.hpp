// The "ipc" scheme: command calls from the page arrive as POST requests and leave as their answers. The
// protocol (who may call, routing, replies, slices, uploads) is the host's; this turns WebKit's requests into it.
#pragma once

#include <webkit2/webkit2.h>

#include "host/config.hpp"
#include "host/slice_store.hpp"
#include "host/upload_store.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace ovelo::gtk {

class IpcScheme {
public:
    IpcScheme(GtkShell& shell, Dispatcher dispatch, const Config& config);

    // Registered as the scheme handler; main thread.
    void handle(WebKitURISchemeRequest* request);

    // A new page load began, or the page's view closed: what the old page was sent, and what it sent, is
    // dropped.
    void begin_page_load() {
        slices_.begin_page_load();
        uploads_.begin_page_load();
    }

private:
    void dispatch(Call call);

    GtkShell& shell_;
    Dispatcher dispatch_;
    const Config& config_;
    SliceStore slices_;
    UploadStore uploads_;
};

}  // namespace ovelo::gtk
