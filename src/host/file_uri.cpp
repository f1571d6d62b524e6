/*
 * Strips scheme, query, fragment and host in turn, and decodes only the path that remains.
 */
#include "host/file_uri.hpp"

#include "host/ascii.hpp"
#include "host/percent_decode.hpp"

namespace ovelo {

std::optional<std::string> file_uri_to_path(std::string_view uri) {
    constexpr std::string_view scheme = "file:";
    if (uri.size() < scheme.size() || !ascii_iequals(uri.substr(0, scheme.size()), scheme)) return std::nullopt;
    std::string_view rest = uri.substr(scheme.size());
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !ascii_iequals(host, "localhost")) return std::nullopt;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    if (!rest.starts_with('/')) return std::nullopt;
    std::string path = percent_decode(rest);
    // A decoded "%00" would end the path early in any call taking a C string.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

}  // namespace ovelo
