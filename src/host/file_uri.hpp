// Turning a file URL from a dialog into a local path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovelo {

inline constexpr std::string_view invalid_url_text = "URL is not a valid path";

// The percent-decoded local path of a "file:" URL with no host or "localhost"; nothing for any other URL,
// a remote host, a relative path or a path with a NUL byte. Query and fragment are not part of the path.
std::optional<std::string> file_uri_to_path(std::string_view uri);

}  // namespace ovelo
