// An owned Windows file handle, closed when it goes out of scope.
#pragma once

#include <windows.h>

#include "host/unique_resource.hpp"

namespace ovelo {

struct FileHandleTraits {
    using Handle = HANDLE;
    static HANDLE empty() { return INVALID_HANDLE_VALUE; }
    static bool held(HANDLE handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
    static bool close(HANDLE handle) { return CloseHandle(handle) != 0; }
};

using UniqueHandle = UniqueResource<FileHandleTraits>;

}  // namespace ovelo
