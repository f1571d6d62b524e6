#include <windows.h>

#include <algorithm>

#include "host/file_swap_win.hpp"
#include "host/file_write.hpp"
#include "host/io_error.hpp"
#include "host/long_path_win.hpp"
#include "host/pdf_path.hpp"
#include "host/save_target.hpp"
#include "host/unique_handle_win.hpp"

namespace ovelo {
namespace {

// WriteFile counts in DWORDs; larger writes are split.
constexpr std::size_t k_largest_write = 1u << 30;

IoError os_error(DWORD code) { return IoError::from_os_error(static_cast<int>(code)); }
IoError last_error() { return os_error(GetLastError()); }
DWORD succeeded_or_error(BOOL succeeded) { return succeeded ? 0 : GetLastError(); }

void write_all(HANDLE file, const ByteBuffer& bytes) {
    const std::uint8_t* next = bytes.data.get();
    std::size_t left = bytes.size;
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(file, next, static_cast<DWORD>(std::min(left, k_largest_write)), &written, nullptr))
            throw last_error();
        if (written == 0) throw IoError(std::string(short_write_text));
        next += written;
        left -= written;
    }
}

// A temporary file beside the destination, deleted again unless it was moved into place or holds the only
// complete copy left.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& folder) {
        for (int attempt = 0; attempt < temporary_name_attempts; ++attempt) {
            std::wstring candidate = system_path(temporary_path(folder));
            // No sharing: nobody else opens it before it has its full content and its real name.
            UniqueHandle file(
                CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file) {
                path_ = std::move(candidate);
                file_ = std::move(file);
                return;
            }
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) throw os_error(error);
        }
        throw os_error(ERROR_FILE_EXISTS);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        file_ = UniqueHandle();
        if (!path_.empty()) DeleteFileW(path_.c_str());
    }

    void write_all(const ByteBuffer& bytes) { ovelo::write_all(file_.get(), bytes); }

    // Flushes, closes and moves over target (swap_into_place); afterwards there is nothing left to delete. An
    // existing file is replaced with ReplaceFileW, so it keeps its attributes, security and creation time.
    void commit(const std::wstring& target, bool target_exists) {
        if (!FlushFileBuffers(file_.get())) throw last_error();
        if (!file_.close()) throw last_error();
        const SwapCalls calls{
            [&] {
                return succeeded_or_error(ReplaceFileW(target.c_str(), path_.c_str(), nullptr,
                                                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr));
            },
            [&] {
                return succeeded_or_error(
                    MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
            },
            pause_before_trying_again,
        };
        const SwapOutcome outcome = swap_into_place(target_exists, calls);
        if (outcome.error == 0 || outcome.keep_temporary) path_.clear();
        if (outcome.error) throw os_error(outcome.error);
    }

private:
    std::wstring path_;
    UniqueHandle file_;
};

// A file with more than one name (hard links) would lose the others to a replacement, which is a new file.
bool has_several_names(const std::wstring& file) {
    const UniqueHandle handle(CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    return handle && GetFileInformationByHandle(handle.get(), &information) && information.nNumberOfLinks > 1;
}

// Writes the content over the file itself, keeping it (every name, attributes, security). Room is reserved first
// where the file system can, so a full disk fails before the content changes.
void write_in_place(const std::wstring& file, const ByteBuffer& bytes) {
    UniqueHandle handle;
    const DWORD opened = try_while_held(
        [&] {
            handle = UniqueHandle(CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            return handle ? 0 : GetLastError();
        },
        pause_before_trying_again);
    if (opened) throw os_error(opened);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle.get(), &size)) throw last_error();
    // Only for more room: an allocation below the file's length would cut the old content off at once.
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize.QuadPart = static_cast<LONGLONG>(bytes.size);
    if (room.AllocationSize.QuadPart > size.QuadPart &&
        !SetFileInformationByHandle(handle.get(), FileAllocationInfo, &room, sizeof room) &&
        GetLastError() == ERROR_DISK_FULL)
        throw last_error();
    write_all(handle.get(), bytes);
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(bytes.size);
    if (!SetFilePointerEx(handle.get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(handle.get()) ||
        !FlushFileBuffers(handle.get()))
        throw last_error();
}

}  // namespace

bool path_exists(const std::string& path) {
    return GetFileAttributesW(system_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void replace_file(const std::string& path, const ByteBuffer& bytes) {
    // Windows answers "access denied" for a write to a folder, a drive or a read-only file, and so does this
    // for a device, a pipe or a stream (CON.pdf, x.txt:.pdf), where a save would never make a file.
    const auto target = save_target(path);
    if (!target || !names_a_plain_file(target->file)) throw os_error(ERROR_ACCESS_DENIED);
    const std::wstring file = system_path(target->file);

    // Replacing keeps what a plain overwrite would: a folder or a read-only file refuses.
    const DWORD attributes = GetFileAttributesW(file.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        throw os_error(ERROR_ACCESS_DENIED);
    if (exists && has_several_names(file)) {
        write_in_place(file, bytes);
        return;
    }

    TemporaryFile temporary(target->folder);
    temporary.write_all(bytes);
    temporary.commit(file, exists);
}

}  // namespace ovelo
