// Paths as Windows' wide file functions take them, long ones included.
#pragma once

#include <string>
#include <string_view>

namespace ovelo {

// path (UTF-8) as UTF-16. One of MAX_PATH characters or more is made absolute (as the system would resolve it)
// and given the \\?\ prefix (\\?\UNC\ for a share), which lifts the classic limit even where the system's
// long-path switch is off; one already in the device namespace is left as it is. Throws IoError.
std::wstring system_path(std::string_view path);

}  // namespace ovelo
