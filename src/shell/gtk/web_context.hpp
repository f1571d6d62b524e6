// The web context: the view's data folders, the two schemes and, under WebDriver, automation.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "host/config.hpp"
#include "host/shell.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/ipc_scheme.hpp"

namespace ovelo::gtk {

// True when a WebDriver started this process (it sets WEBKIT_INSPECTOR_SERVER).
bool automation_requested();

// The view an automation session drives; creates it when it does not exist yet.
using AutomationView = std::function<WebKitWebView*()>;

// pool (which decodes the page files), ipc and automation_view must outlive the context.
GObjectPtr<WebKitWebContext> make_web_context(const Config& config, Shell& pool, IpcScheme& ipc,
                                              const AutomationView& automation_view);

}  // namespace ovelo::gtk
