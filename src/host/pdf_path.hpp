// The PDF path rule and the file-name helpers every command shares. Pure text work: no file-system access.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ovelo {

// How a platform spells paths. Linux has one separator and no prefix. Windows separates with both \ and / and
// has roots that are never a file name: a drive (C: and so C:\ too), a share (\\server\share) and the device
// forms (\\?\C:, \\?\UNC\server\share, \\.\NAME).
struct PathSyntax {
    std::string_view separators;
    // Length of a leading prefix (such as a drive) that is never part of a file name.
    std::size_t (*prefix_length)(std::string_view path);
    // False when the system would open something other than a plain file there, whatever the name's extension.
    bool (*names_only_files)(std::string_view path);
};

extern const PathSyntax posix_path_syntax;
extern const PathSyntax windows_path_syntax;
// The syntax of the platform the program is built for.
extern const PathSyntax& native_path_syntax;

// The path's last component, ignoring trailing separators and "." components; none for "..", a root, a drive
// prefix or ".". The view points into path, so callers can cut the path right after it.
std::optional<std::string_view> file_name(std::string_view path, const PathSyntax& syntax = native_path_syntax);

// A name without its extension: the text before the last ".", unless that "." is the first character or
// there is none (then the whole name).
std::string_view file_stem(std::string_view name);

// False when the path leads to something other than a plain file whatever its name: on Windows a reserved
// device name in any folder (CON.pdf, com1.tar.pdf), the device namespace other than a drive or a share
// (\\.\pipe\x.pdf, \\?\GLOBALROOT\...) and an alternate data stream (x.txt:.pdf, x.pdf:hidden.pdf). On
// Linux every path names a plain file or a folder as far as the text goes.
bool names_a_plain_file(std::string_view path, const PathSyntax& syntax = native_path_syntax);

// True when the file name's extension is "pdf" in any ASCII case and the path names a plain file (above).
bool is_pdf_path(std::string_view path, const PathSyntax& syntax = native_path_syntax);

// The path with its extension set to "pdf" when it fails the rule; unchanged when it passes or has no file name.
// A path that does not name a plain file (names_a_plain_file) fails the rule with any extension.
std::string force_pdf_extension(std::string_view path, const PathSyntax& syntax = native_path_syntax);

}  // namespace ovelo
