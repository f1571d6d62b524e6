// Addresses: splitting a URI into its parts, origins, percent-decoding, file URLs and text/uri-lists.
// One reader of URIs for every rule that looks at one (page requests, callers, navigation, drops, dialogs).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovelo {

// The five parts of a URI reference (RFC 3986 appendix B), as views into the text. A part that is absent
// differs from one that is present but empty ("file:///x" has an empty authority, "file:/x" none).
struct UriParts {
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

UriParts split_uri(std::string_view text);

// The origin ("scheme://host[:port]") of an absolute URI, or "" when it has no scheme or no host.
std::string origin_of(std::string_view uri);

// Each "%" followed by two hex digits (either case) becomes that byte; a "%" without two hex digits
// after it stays as it is. "+" is not a space here: this decodes paths, not form data.
std::string percent_decode(std::string_view text);

inline constexpr std::string_view invalid_url_text = "URL is not a valid path";

// The percent-decoded local path of a "file:" URL with no host or "localhost"; nothing for any other URL,
// a remote host, a relative path or a path with a NUL byte. Query and fragment are not part of the path.
std::optional<std::string> file_uri_to_path(std::string_view uri);

// The local paths named by a text/uri-list, in order: one URI a line (CR LF or LF), "#" lines are
// comments, surrounding blanks are ignored. URIs without a local path (other schemes, remote hosts) and
// paths that are not valid UTF-8 (the page receives text) are left out.
std::vector<std::string> local_paths_in_uri_list(std::string_view text);

}  // namespace ovelo
