/*
 * Cuts URI text into views of its parts and builds stricter readings on them: origins, local paths
 * of file URLs and the paths in a uri-list. A list line is trimmed, split, checked and then
 * decoded, and one that fails a check is dropped. Splitting comes before decoding, so an encoded
 * "%23" or "%3F" becomes a "#" or "?" inside the path instead of cutting it short.
 */
#include "host/uri.hpp"

#include "host/ascii.hpp"
#include "host/utf8.hpp"

namespace ovelo {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view trim_blanks(std::string_view line) {
    constexpr std::string_view blanks = " \t\r";
    const auto first = line.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

}  // namespace

// The parts point into text, so they are valid only as long as the caller's characters are.
UriParts split_uri(std::string_view text) {
    UriParts parts;
    // scheme: one or more characters other than ":/?#", then ":".
    const auto scheme_end = text.find_first_of(":/?#");
    // The first delimiter decides: "a/b:c" has no scheme, because "/" is met before the colon.
    if (scheme_end != std::string_view::npos && scheme_end > 0 && text[scheme_end] == ':') {
        parts.scheme = text.substr(0, scheme_end);
        text.remove_prefix(scheme_end + 1);
    }
    // The fragment is cut before the query, since a "?" after "#" belongs to the fragment: "a#b?c"
    // has the fragment "b?c" and no query.
    if (const auto hash = text.find('#'); hash != std::string_view::npos) {
        parts.fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    if (const auto question = text.find('?'); question != std::string_view::npos) {
        parts.query = text.substr(question + 1);
        text = text.substr(0, question);
    }
    if (text.starts_with("//")) {
        text.remove_prefix(2);
        const auto slash = text.find('/');
        // Without a slash the whole rest is the authority and the path is left empty.
        parts.authority = text.substr(0, slash);
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    }
    parts.path = text;
    return parts;
}

std::string origin_of(std::string_view uri) {
    const UriParts parts = split_uri(uri);
    if (!parts.scheme || !parts.authority || parts.authority->empty()) return {};
    return std::string(*parts.scheme) + "://" + std::string(*parts.authority);
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Output is not read again, so "%2541" becomes "%41" and not "A". Both digits must lie
        // inside text, which leaves a trailing "%4" as it is.
        if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::optional<std::string> file_uri_to_path(std::string_view uri) {
    const UriParts parts = split_uri(uri);
    if (!parts.scheme || !ascii_iequals(*parts.scheme, "file")) return std::nullopt;
    if (parts.authority && !parts.authority->empty() && !ascii_iequals(*parts.authority, "localhost"))
        return std::nullopt;
    if (!parts.path.starts_with('/')) return std::nullopt;
    std::string path = percent_decode(parts.path);
    // Checked after decoding, because "%00" turns into a NUL byte only there.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

std::vector<std::string> local_paths_in_uri_list(std::string_view text) {
    std::vector<std::string> paths;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trim_blanks(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        auto path = file_uri_to_path(line);
        if (path && is_valid_utf8(*path)) paths.push_back(std::move(*path));
    }
    return paths;
}

}  // namespace ovelo
