#include <windows.h>

#include <algorithm>

#include "host/file_write.hpp"
#include "host/io_error.hpp"
#include "host/save_target.hpp"
#include "host/unique_handle_win.hpp"
#include "host/utf16_win.hpp"

namespace ovelo {
namespace {

// WriteFile counts in DWORDs; larger writes are split.
constexpr std::size_t k_largest_write = 1u << 30;

IoError os_error(DWORD code) { return IoError::from_os_error(static_cast<int>(code)); }
IoError last_error() { return os_error(GetLastError()); }

// A temporary file beside the destination, deleted again unless it was moved into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& folder) {
        for (int attempt = 0; attempt < temporary_name_attempts; ++attempt) {
            std::wstring candidate = utf16_from_utf8(temporary_path(folder));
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

    void write_all(const ByteBuffer& bytes) {
        const std::uint8_t* next = bytes.data.get();
        std::size_t left = bytes.size;
        while (left > 0) {
            DWORD written = 0;
            if (!WriteFile(file_.get(), next, static_cast<DWORD>(std::min(left, k_largest_write)), &written, nullptr))
                throw last_error();
            if (written == 0) throw IoError(std::string(short_write_text));
            next += written;
            left -= written;
        }
    }

    // Flushes, closes and moves over target; afterwards there is nothing left to delete. An existing file is
    // replaced with ReplaceFileW, so it keeps its attributes, security and creation time.
    void commit(const std::wstring& target, bool target_exists) {
        if (!FlushFileBuffers(file_.get())) throw last_error();
        if (!file_.close()) throw last_error();
        if (!target_exists ||
            !ReplaceFileW(target.c_str(), path_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            // Moving is also the way on when the old file vanished meanwhile, or when ReplaceFileW removed it
            // and then could not move the new one in.
            const DWORD error = target_exists ? GetLastError() : ERROR_FILE_NOT_FOUND;
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT) throw os_error(error);
            if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                throw last_error();
        }
        path_.clear();
    }

private:
    std::wstring path_;
    UniqueHandle file_;
};

}  // namespace

bool path_exists(const std::string& path) {
    return GetFileAttributesW(utf16_from_utf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void replace_file(const std::string& path, const ByteBuffer& bytes) {
    // Windows answers "access denied" for a write to a folder, a drive or a read-only file.
    const auto target = save_target(path);
    if (!target) throw os_error(ERROR_ACCESS_DENIED);
    const std::wstring file = utf16_from_utf8(target->file);

    // Replacing keeps what a plain overwrite would: a folder or a read-only file refuses.
    const DWORD attributes = GetFileAttributesW(file.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        throw os_error(ERROR_ACCESS_DENIED);

    TemporaryFile temporary(target->folder);
    temporary.write_all(bytes);
    temporary.commit(file, exists);
}

}  // namespace ovelo
