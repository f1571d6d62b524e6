#include "host/pdf_path.hpp"

#include "host/ascii.hpp"

namespace ovelo {
namespace {

std::size_t no_prefix(std::string_view) { return 0; }

bool is_windows_separator(char c) { return c == '\\' || c == '/'; }

// Where the component that starts at from ends: at the next separator or at the end of the path.
std::size_t component_end(std::string_view path, std::size_t from) {
    while (from < path.size() && !is_windows_separator(path[from])) ++from;
    return from;
}

// "\\server\share" (share included): a network root, never a file name.
std::size_t unc_root_length(std::string_view path, std::size_t server_start) {
    const std::size_t server_end = component_end(path, server_start);
    // With no separator after the server there is no share, so the whole path is root and has no
    // file name.
    if (server_end == path.size()) return server_end;
    return component_end(path, server_end + 1);
}

bool has_drive(std::string_view path, std::size_t at) {
    if (path.size() < at + 2 || path[at + 1] != ':') return false;
    const char letter = path[at];
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

// "C:", "\\server\share", and the device forms "\\?\C:", "\\?\UNC\server\share", "\\.\NAME".
std::size_t windows_prefix(std::string_view path) {
    if (has_drive(path, 0)) return 2;
    if (path.size() < 2 || !is_windows_separator(path[0]) || !is_windows_separator(path[1])) return 0;
    const bool device = path.size() >= 4 && (path[2] == '?' || path[2] == '.') && is_windows_separator(path[3]);
    if (!device) return unc_root_length(path, 2);
    // In "\\?\C:\a.pdf" the drive letter sits at index 4, so the root ends at 6, after the colon.
    if (has_drive(path, 4)) return 6;
    const std::size_t name_end = component_end(path, 4);
    if (ascii_iequals(path.substr(4, name_end - 4), "UNC") && name_end < path.size())
        return unc_root_length(path, name_end + 1);
    return name_end;
}

// The extension after the name's last "."; none when there is no "." or only a leading one.
std::optional<std::string_view> extension(std::string_view name) {
    const auto dot = name.rfind('.');
    // A name of just ".pdf" therefore has no extension: it fails the PDF rule and is forced to
    // ".pdf.pdf".
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

bool names_only_files(std::string_view) { return true; }

// The names Windows gives its devices in every folder: "CON", "COM1" and the like, in any case, whatever follows
// the name's first "." and with spaces before it (so "con .tar.pdf" is the console too).
bool is_reserved_device_name(std::string_view name) {
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (ascii_iequals(name, device)) return true;
    if (name.size() < 4 || !(ascii_iequals(name.substr(0, 3), "COM") || ascii_iequals(name.substr(0, 3), "LPT")))
        return false;
    const std::string_view number = name.substr(3);
    // The digits, and the superscripts one to three, which Windows counts as digits there.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

// "\\.\" and "\\?\": the device namespace, where only a drive or a share leads to files; "\\.\pipe\x.pdf" is a
// named pipe, "\\?\GLOBALROOT\..." any device at all. The system's own "\??\" is never a user's path.
bool is_device_path(std::string_view path) {
    if (path.starts_with(R"(\??\)")) return true;
    const bool device = path.size() >= 4 && is_windows_separator(path[0]) && is_windows_separator(path[1]) &&
                        (path[2] == '?' || path[2] == '.') && is_windows_separator(path[3]);
    if (!device) return false;
    if (has_drive(path, 4) && (path.size() == 6 || is_windows_separator(path[6]))) return false;
    const std::size_t name_end = component_end(path, 4);
    return !(ascii_iequals(path.substr(4, name_end - 4), "UNC") && name_end < path.size());
}

// A plain file, not a device, a pipe or a stream: Windows opens "x.txt:.pdf" as the stream ".pdf" of x.txt.
bool windows_names_only_files(std::string_view path) {
    if (is_device_path(path)) return false;
    const std::size_t prefix = windows_prefix(path);
    if (path.find(':', prefix) != std::string_view::npos) return false;
    const auto name = file_name(path, windows_path_syntax);
    return !name || !is_reserved_device_name(*name);
}

}  // namespace

const PathSyntax posix_path_syntax{"/", no_prefix, names_only_files};
const PathSyntax windows_path_syntax{"\\/", windows_prefix, windows_names_only_files};
#ifdef _WIN32
const PathSyntax& native_path_syntax = windows_path_syntax;
#else
const PathSyntax& native_path_syntax = posix_path_syntax;
#endif

std::optional<std::string_view> file_name(std::string_view path, const PathSyntax& syntax) {
    const std::size_t start = syntax.prefix_length(path);
    std::size_t end = path.size();
    // Walk components from the end, skipping empty ones (runs of separators) and ".".
    while (end > start) {
        const auto sep = path.find_last_of(syntax.separators, end - 1);
        // A separator inside the root does not count: in "\\?\C:a.pdf" the last one is at 3,
        // before start 6, so the name begins at 6.
        const std::size_t begin = (sep == std::string_view::npos || sep < start) ? start : sep + 1;
        const std::string_view component = path.substr(begin, end - begin);
        if (component == "..") return std::nullopt;
        if (!component.empty() && component != ".") return component;
        if (begin == start) break;
        // Steps over the separator before the skipped component; begin is above start here, so
        // this cannot wrap. "a.pdf/." goes from end 7 to 5, and the next round yields "a.pdf".
        end = begin - 1;
    }
    return std::nullopt;
}

std::string_view file_stem(std::string_view name) {
    const auto ext = extension(name);
    return ext ? name.substr(0, name.size() - ext->size() - 1) : name;
}

bool names_a_plain_file(std::string_view path, const PathSyntax& syntax) { return syntax.names_only_files(path); }

bool is_pdf_path(std::string_view path, const PathSyntax& syntax) {
    const auto name = file_name(path, syntax);
    if (!name || !names_a_plain_file(path, syntax)) return false;
    const auto ext = extension(*name);
    return ext && ascii_iequals(*ext, "pdf");
}

std::string force_pdf_extension(std::string_view path, const PathSyntax& syntax) {
    const auto name = file_name(path, syntax);
    if (!name || is_pdf_path(path, syntax)) return std::string(path);
    const std::string_view stem = file_stem(*name);
    // The subtraction is valid only because stem points into path's own buffer. For "dir/a.txt/"
    // it gives 4 + 1 = 5, so the result is "dir/a.pdf" and the trailing separator is dropped.
    const auto stem_end = static_cast<std::size_t>(stem.data() - path.data()) + stem.size();
    std::string forced(path.substr(0, stem_end));
    forced += ".pdf";
    return forced;
}

}  // namespace ovelo
