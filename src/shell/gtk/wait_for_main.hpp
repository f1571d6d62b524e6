// Lets a pool task start something on the main thread (a dialog) and block until it delivers a value.
#pragma once

#include <glib.h>

#include <functional>

#include "host/user_waits.hpp"
#include "shell/gtk/main_thread.hpp"

namespace ovelo::gtk {

// start runs on the main thread and must call its Deliver exactly once, now or later. On the main
// thread itself waiting would dead-lock the loop, so there it answers `refused` at once, as it does once
// the waits have closed.
template <typename T>
T wait_for_main(UserWaits& waits, T refused, std::function<void(Deliver<T>)> start) {
    if (on_main_thread()) {
        g_critical("a blocking dialog was requested on the main thread");
        return refused;
    }
    return waits.wait<T>(refused, [&start, refused](Deliver<T> deliver) {
        invoke_on_main([start = std::move(start), deliver, refused]() {
            try {
                start(deliver);
            } catch (...) {
                deliver(refused);
                throw;  // logged by invoke_on_main
            }
        });
    });
}

}  // namespace ovelo::gtk
