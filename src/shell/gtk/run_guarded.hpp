// Runs work handed to GLib: nothing may escape into a GLib callback, so a failure is logged instead.
#pragma once

#include <glib.h>

#include <exception>
#include <functional>

namespace ovelo::gtk {

inline void run_guarded(const std::function<void()>& fn, const char* what) noexcept {
    try {
        fn();
    } catch (const std::exception& e) {
        g_critical("%s failed: %s", what, e.what());
    } catch (...) {
        g_critical("%s failed", what);
    }
}

}  // namespace ovelo::gtk
