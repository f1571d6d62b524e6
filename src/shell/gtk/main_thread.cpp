#include "shell/gtk/main_thread.hpp"

#include <glib-object.h>

#include <atomic>
#include <memory>

#include "shell/gtk/run_guarded.hpp"
#include "shell/gtk/thread_handoff.hpp"

namespace ovelo::gtk {
namespace {

std::atomic<GThread*> main_thread{nullptr};

gboolean run_once(gpointer data) {
    take_over(data);
    run_guarded(*static_cast<std::function<void()>*>(data), "main-thread task");
    return G_SOURCE_REMOVE;
}

void delete_fn(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// Queued on the default context, never run here: g_main_context_invoke would run the function on the
// calling thread whenever no thread owns the context, as after the loop has ended while pool tasks finish.
// Queued work the loop never reaches again (answers for a window that is gone) is simply not run.
void queue_on_main(GSourceFunc fn, gpointer data, GDestroyNotify destroy) {
    hand_over(data);
    g_idle_add_full(G_PRIORITY_DEFAULT, fn, data, destroy);
}

}  // namespace

void remember_main_thread() { main_thread.store(g_thread_self()); }

bool on_main_thread() { return main_thread.load() == g_thread_self(); }

void invoke_on_main(std::function<void()> fn) {
    auto owned = std::make_unique<std::function<void()>>(std::move(fn));
    if (on_main_thread()) {
        run_once(owned.get());
        return;
    }
    queue_on_main(run_once, owned.release(), delete_fn);
}

void unref_on_main(void* object) {
    if (!object) return;
    if (on_main_thread()) {
        g_object_unref(object);
        return;
    }
    queue_on_main(
        [](gpointer data) {
            g_object_unref(data);
            return G_SOURCE_REMOVE;
        },
        object, nullptr);
}

}  // namespace ovelo::gtk
