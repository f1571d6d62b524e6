// An owned system resource (a file descriptor, a handle), released when it goes out of scope. The platform's
// traits give the handle type, its empty value, what counts as held and how to close one.
#pragma once

#include <utility>

namespace ovelo {

template <typename Traits>
class UniqueResource {
public:
    using Handle = typename Traits::Handle;

    UniqueResource() = default;
    explicit UniqueResource(Handle handle) : handle_(handle) {}
    UniqueResource(UniqueResource&& other) noexcept : handle_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = other.release();
        }
        return *this;
    }
    ~UniqueResource() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return Traits::held(handle_); }

    // Closes now and reports the close's own failure (errno, or GetLastError on Windows), for writes whose last
    // error shows only there.
    bool close() { return Traits::close(release()); }

private:
    Handle release() { return std::exchange(handle_, Traits::empty()); }
    void reset() {
        if (*this) Traits::close(release());
    }
    Handle handle_ = Traits::empty();
};

}  // namespace ovelo
