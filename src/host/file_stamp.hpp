// Where a file's folder sends no notifications (a network file system), the file is checked by its size and
// modification time instead.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "host/quiet_period.hpp"

namespace ovelo {

struct FileStamp {
    bool exists = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time{};
    bool operator==(const FileStamp&) const = default;
};

// What the file at path looks like now; a file that cannot be examined counts as gone.
FileStamp stamp_of(const std::filesystem::path& path);

// What happened between two checks of the file, or nothing when it looks the same.
std::optional<FileEvent> stamp_change(const FileStamp& before, const FileStamp& now);

}  // namespace ovelo
