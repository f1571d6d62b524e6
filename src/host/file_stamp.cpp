/*
 * Takes a file's size and modification time as a stamp, and tells from two stamps whether the file
 * appeared, changed or went.
 */
#include "host/file_stamp.hpp"

#include <system_error>

namespace ovelo {

FileStamp stamp_of(const std::filesystem::path& path) {
    std::error_code error;
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(path, error);
    if (error) return {};
    stamp.time = std::filesystem::last_write_time(path, error);
    // An empty stamp, not the half-filled one, so two failed checks compare equal.
    if (error) return {};
    stamp.exists = true;
    return stamp;
}

std::optional<FileEvent> stamp_change(const FileStamp& before, const FileStamp& now) {
    if (before == now) return std::nullopt;
    if (!now.exists) return FileEvent::Deleted;
    return before.exists ? FileEvent::Changed : FileEvent::Created;
}

}  // namespace ovelo
