// Owning pointers for GLib-managed objects, so no code path forgets an unref or frees twice.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace ovelo::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};
struct GBytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

// Takes ownership of a full reference (transfer full / a new object).
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// Adds a reference to a borrowed object (transfer none) and owns that new reference.
template <typename T>
GObjectPtr<T> ref_object(T* object) {
    return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// A weak reference: it keeps nothing alive, and tells whether the object still lives.
template <typename T>
class WeakRef {
public:
    explicit WeakRef(T* object) { g_weak_ref_init(&ref_, object); }
    ~WeakRef() { g_weak_ref_clear(&ref_); }
    WeakRef(const WeakRef&) = delete;
    WeakRef& operator=(const WeakRef&) = delete;

    // A full reference to the object, or null once it is gone.
    GObjectPtr<T> get() { return GObjectPtr<T>(static_cast<T*>(g_weak_ref_get(&ref_))); }

private:
    GWeakRef ref_;
};

}  // namespace ovelo::gtk
