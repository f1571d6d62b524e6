#include <windows.h>

#include <algorithm>

#include "host/file_read.hpp"
#include "host/io_error.hpp"
#include "host/read_to_end.hpp"
#include "host/unique_handle_win.hpp"
#include "host/long_path_win.hpp"

namespace ovelo {
namespace {

// ReadFile counts in DWORDs; larger requests are split.
constexpr std::size_t k_largest_read = 1u << 30;

IoError last_error() { return IoError::from_os_error(static_cast<int>(GetLastError())); }

}  // namespace

ByteBuffer read_whole_file(const std::string& path) {
    // Others may keep writing, renaming or deleting the file while it is read, as with a POSIX open.
    const UniqueHandle file(CreateFileW(system_path(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) throw last_error();

    // Files on disk give their length up front; pipes and devices are read until their end.
    std::size_t expected = 0;
    if (GetFileType(file.get()) == FILE_TYPE_DISK) {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file.get(), &size)) throw last_error();
        expected = static_cast<std::size_t>(size.QuadPart);
    }
    return read_to_end(expected, [&file](std::uint8_t* into, std::size_t size) -> std::size_t {
        DWORD got = 0;
        if (ReadFile(file.get(), into, static_cast<DWORD>(std::min(size, k_largest_read)), &got, nullptr)) return got;
        // A pipe whose writer has gone has simply ended.
        if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
        throw last_error();
    });
}

}  // namespace ovelo
