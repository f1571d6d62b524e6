// GBytes over memory the host already owns, so byte answers reach WebKit without a copy.
#pragma once

#include <cstddef>
#include <utility>

#include "host/shell.hpp"
#include "shell/gtk/glib_ptr.hpp"

namespace ovelo::gtk {

// GBytes viewing size bytes at data, keeping owner alive until WebKit lets go of them.
template <typename Owner>
GBytesPtr bytes_owning(Owner owner, const void* data, std::size_t size) {
    auto* kept = new Owner(std::move(owner));
    return GBytesPtr(g_bytes_new_with_free_func(
        data, size, [](gpointer p) { delete static_cast<Owner*>(p); }, kept));
}

inline GBytesPtr bytes_of(ByteBuffer buffer) {
    const auto* data = buffer.data.get();
    const auto size = buffer.size;
    return bytes_owning(std::move(buffer.data), data, size);
}

}  // namespace ovelo::gtk
