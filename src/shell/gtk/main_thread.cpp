#include "shell/gtk/main_thread.hpp"

#include <glib-object.h>

#include <atomic>
#include <memory>

#include "shell/gtk/run_guarded.hpp"

namespace ovelo::gtk {
namespace {

std::atomic<GThread*> main_thread{nullptr};

gboolean run_once(gpointer data) {
    run_guarded(*static_cast<std::function<void()>*>(data), "main-thread task");
    return G_SOURCE_REMOVE;
}

void delete_fn(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void remember_main_thread() { main_thread.store(g_thread_self()); }

bool on_main_thread() { return main_thread.load() == g_thread_self(); }

void invoke_on_main(std::function<void()> fn) {
    auto owned = std::make_unique<std::function<void()>>(std::move(fn));
    if (on_main_thread()) {
        run_once(owned.get());
        return;
    }
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once, owned.release(), delete_fn);
}

void unref_on_main(void* object) {
    if (!object) return;
    if (on_main_thread()) {
        g_object_unref(object);
        return;
    }
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) {
            g_object_unref(data);
            return G_SOURCE_REMOVE;
        },
        object, nullptr);
}

}  // namespace ovelo::gtk
