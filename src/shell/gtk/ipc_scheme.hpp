// The "ipc" scheme: command calls from the page arrive as POST requests and leave as their answers.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "host/config.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/slice_store.hpp"

namespace ovelo::gtk {

// Hands a call to the host; false when no command has its name (the call is then left untouched).
using Dispatcher = std::function<bool(Call&, Shell&)>;

class IpcScheme {
public:
    IpcScheme(GtkShell& shell, Dispatcher dispatch, const Config& config);

    // Registered as the scheme handler; main thread.
    void handle(WebKitURISchemeRequest* request);

    // The page that asked for the kept slices is gone (it navigated or its view closed).
    void forget_slices() { slices_.clear(); }

private:
    void dispatch(Call call);
    void serve_slice(WebKitURISchemeRequest* request, std::string_view where);

    GtkShell& shell_;
    Dispatcher dispatch_;
    const Config& config_;
    SliceStore slices_;
};

}  // namespace ovelo::gtk
