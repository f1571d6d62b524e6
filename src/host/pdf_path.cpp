#include "host/pdf_path.hpp"

#include "host/ascii.hpp"

namespace ovelo {
namespace {

std::size_t no_prefix(std::string_view) { return 0; }

// The extension after the name's last "."; none when there is no "." or only a leading one.
std::optional<std::string_view> extension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

}  // namespace

const PathSyntax posix_path_syntax{"/", no_prefix};
const PathSyntax& native_path_syntax = posix_path_syntax;

std::optional<std::string_view> file_name(std::string_view path, const PathSyntax& syntax) {
    const std::size_t start = syntax.prefix_length(path);
    std::size_t end = path.size();
    // Walk components from the end, skipping empty ones (runs of separators) and ".".
    while (end > start) {
        const auto sep = path.find_last_of(syntax.separators, end - 1);
        const std::size_t begin = (sep == std::string_view::npos || sep < start) ? start : sep + 1;
        const std::string_view component = path.substr(begin, end - begin);
        if (component == "..") return std::nullopt;
        if (!component.empty() && component != ".") return component;
        if (begin == start) break;
        end = begin - 1;
    }
    return std::nullopt;
}

std::string_view file_stem(std::string_view name) {
    const auto ext = extension(name);
    return ext ? name.substr(0, name.size() - ext->size() - 1) : name;
}

bool is_pdf_path(std::string_view path, const PathSyntax& syntax) {
    const auto name = file_name(path, syntax);
    if (!name) return false;
    const auto ext = extension(*name);
    return ext && ascii_iequals(*ext, "pdf");
}

std::string force_pdf_extension(std::string_view path, const PathSyntax& syntax) {
    const auto name = file_name(path, syntax);
    if (!name || is_pdf_path(path, syntax)) return std::string(path);
    const std::string_view stem = file_stem(*name);
    const auto stem_end = static_cast<std::size_t>(stem.data() - path.data()) + stem.size();
    std::string forced(path.substr(0, stem_end));
    forced += ".pdf";
    return forced;
}

}  // namespace ovelo
