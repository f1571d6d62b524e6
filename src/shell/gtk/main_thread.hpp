// The main thread: where GTK and WebKit may be touched, and how other threads get work onto it.
#pragma once

#include <functional>
#include <memory>

namespace ovelo::gtk {

// Records the calling thread as the main thread. Called once, before anything else in the backend.
void remember_main_thread();
bool on_main_thread();

// Runs fn on the main thread: at once when already there, otherwise from the main loop.
// A throwing fn is caught and logged; nothing escapes into GLib.
void invoke_on_main(std::function<void()> fn);

// Drops a GObject reference on the main thread: WebKit objects must not be finalised elsewhere.
void unref_on_main(void* object);

// Owns a reference that any thread may let go of; it is dropped on the main thread.
struct UnrefOnMain {
    void operator()(void* object) const { unref_on_main(object); }
};
template <typename T>
using MainThreadPtr = std::unique_ptr<T, UnrefOnMain>;

}  // namespace ovelo::gtk

// Main-thread-only code states it; checked in debug builds.
#ifdef NDEBUG
#define OVELO_ASSERT_MAIN_THREAD() ((void)0)
#else
#include <cassert>
#define OVELO_ASSERT_MAIN_THREAD() assert(::ovelo::gtk::on_main_thread())
#endif
