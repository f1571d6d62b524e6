// An owned file descriptor, closed when it goes out of scope.
#pragma once

#include <unistd.h>

#include "host/unique_resource.hpp"

namespace ovelo {

struct FileDescriptorTraits {
    using Handle = int;
    static constexpr int empty() { return -1; }
    static bool held(int fd) { return fd >= 0; }
    static bool close(int fd) { return ::close(fd) == 0; }
};

using UniqueFd = UniqueResource<FileDescriptorTraits>;

}  // namespace ovelo
