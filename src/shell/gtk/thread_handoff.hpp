// GLib hands work from one thread to another with futexes that ThreadSanitizer cannot see, so under it every
// task's data would look raced between the thread that made it and the thread that runs it. The two calls
// tell the sanitizer of each handoff, on the handed object's address; in every other build they are nothing.
#pragma once

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace ovelo::gtk {

// Before a task's data goes to another thread.
inline void hand_over([[maybe_unused]] void* data) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(data);
#endif
}

// On the thread that takes it, before the data is used.
inline void take_over([[maybe_unused]] void* data) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(data);
#endif
}

}  // namespace ovelo::gtk
