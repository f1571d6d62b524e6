// Lets a pool task start something on the main thread (a dialog) and block until it delivers a value.
#pragma once

#include <glib.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "shell/gtk/main_thread.hpp"

namespace ovelo::gtk {

template <typename T>
using Deliver = std::function<void(T)>;

// start runs on the main thread and must call its Deliver exactly once, now or later. On the main
// thread itself waiting would dead-lock the loop, so there it answers `refused` at once.
template <typename T>
T wait_for_main(T refused, std::function<void(Deliver<T>)> start) {
    if (on_main_thread()) {
        g_critical("a blocking dialog was requested on the main thread");
        return refused;
    }
    struct Slot {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<T> value;
    };
    auto slot = std::make_shared<Slot>();
    invoke_on_main([slot, start = std::move(start), refused]() {
        Deliver<T> deliver = [slot](T value) {
            std::lock_guard lock(slot->mutex);
            if (slot->value) return;  // only the first answer counts
            slot->value = std::move(value);
            slot->ready.notify_all();
        };
        try {
            start(deliver);
        } catch (...) {
            deliver(refused);
            throw;  // logged by invoke_on_main
        }
    });
    std::unique_lock lock(slot->mutex);
    slot->ready.wait(lock, [&] { return slot->value.has_value(); });
    return std::move(*slot->value);
}

}  // namespace ovelo::gtk
