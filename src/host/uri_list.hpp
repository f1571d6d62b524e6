// Reading the text/uri-list of a drag from the file manager.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovelo {

// The local paths named by a text/uri-list, in order: one URI a line (CR LF or LF), "#" lines are
// comments, surrounding blanks are ignored. URIs without a local path (other schemes, remote hosts) and
// paths that are not valid UTF-8 (the page receives text) are left out.
std::vector<std::string> local_paths_in_uri_list(std::string_view text);

}  // namespace ovelo
