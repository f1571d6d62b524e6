// Where a whole-file write puts its bytes and its temporary file: the rules both platforms' writers share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovelo {

struct SaveTarget {
    std::string folder;  // up to and with the separator before the file name; "" for the current folder
    std::string file;    // folder and file name, without trailing separators or "." components
};

// None when the path has no file name (a root, a drive, "." or "..").
std::optional<SaveTarget> save_target(const std::string& path);

// A fresh random name in folder for the temporary file of a save; a caller whose name is taken asks again, up
// to temporary_name_attempts times.
std::string temporary_path(const std::string& folder);
inline constexpr int temporary_name_attempts = 100;

// True for a name temporary_path makes, so a save can tell the temporary files of saves that never finished.
bool is_temporary_name(std::string_view name);

}  // namespace ovelo
