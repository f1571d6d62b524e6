/*
 * Walks the list line by line, trims blanks and the CR, and keeps the decoded path of a line that
 * names a local file in valid UTF-8.
 */
#include "host/uri_list.hpp"

#include "host/file_uri.hpp"
#include "host/utf8.hpp"

namespace ovelo {
namespace {

std::string_view trim_blanks(std::string_view line) {
    constexpr std::string_view blanks = " \t\r";
    const auto first = line.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::vector<std::string> local_paths_in_uri_list(std::string_view text) {
    std::vector<std::string> paths;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trim_blanks(text.substr(0, end));
        // Steps past the line before the checks, so the continue below still makes progress. A
        // last line without LF leaves text empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        auto path = file_uri_to_path(line);
        if (path && is_valid_utf8(*path)) paths.push_back(std::move(*path));
    }
    return paths;
}

}  // namespace ovelo
