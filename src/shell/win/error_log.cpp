/*
 * Puts a pipe in place of standard error and has a thread copy what arrives to the earlier
 * standard error, a log file and the debugger. start_error_log sets this up and hands the handles
 * to copy_out; finish_log, run at exit, closes the write end so that the thread reaches the end
 * and can be joined. Once start_error_log has succeeded it must not be called again: assigning to
 * a thread object not yet joined ends the process.
 */
#include "shell/win/error_log.hpp"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace ovelo::win {
namespace {

struct Sinks {
    HANDLE original = nullptr;  // where standard error led before, when anywhere
    HANDLE log = INVALID_HANDLE_VALUE;
    HANDLE pipe = nullptr;  // the read end
};

std::thread reader;

// One call may write less than asked: of 4096 bytes with 1000 written, 3096 remain. A failure ends
// the loop quietly, so the other sinks still get the chunk.
void write_all(HANDLE to, const char* data, DWORD size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(to, data, size, &written, nullptr) || written == 0) return;
        data += written;
        size -= written;
    }
}

void copy_out(Sinks sinks) {
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(sinks.pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        if (sinks.original) write_all(sinks.original, chunk, got);
        if (sinks.log != INVALID_HANDLE_VALUE) write_all(sinks.log, chunk, got);
        const int length = MultiByteToWideChar(CP_UTF8, 0, chunk, static_cast<int>(got), nullptr, 0);
        std::wstring text(static_cast<std::size_t>(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, chunk, static_cast<int>(got), text.data(), length);
        OutputDebugStringW(text.c_str());
    }
    CloseHandle(sinks.pipe);
    if (sinks.log != INVALID_HANDLE_VALUE) CloseHandle(sinks.log);
}

// At exit: the write end closes, so the copier takes what is left and ends before the process does.
void finish_log() {
    std::fflush(stderr);
    _close(2);
    if (reader.joinable()) reader.join();
}

HANDLE open_log(const std::wstring& folder) {
    CreateDirectoryW(folder.c_str(), nullptr);  // there already, usually
    const std::wstring path = folder + L"\\" + k_log_file_name;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // The size comes in two halves: high 1 and low 0 mean 4294967296 bytes. A missing file fails
    // the first test, so nothing is moved.
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
        ((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) > k_log_limit_bytes)
        MoveFileExW(path.c_str(), (path + L".1").c_str(), MOVEFILE_REPLACE_EXISTING);
    // Append access without general write access makes each write land at the file's end.
    return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

void start_error_log(const std::wstring& folder) {
    Sinks sinks;
    const HANDLE original = GetStdHandle(STD_ERROR_HANDLE);
    if (original && original != INVALID_HANDLE_VALUE && GetFileType(original) != FILE_TYPE_UNKNOWN) {
        // Kept for the copier: standard error's own handle closes with the descriptor replaced below.
        DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &sinks.original, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    }
    sinks.log = open_log(folder);
    HANDLE write_end = nullptr;
    if (!CreatePipe(&sinks.pipe, &write_end, nullptr, 0)) return;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY | _O_BINARY);
    if (descriptor < 0 || _dup2(descriptor, 2) != 0) {
        // A descriptor owns write_end, so closing it closes the handle; the handle is closed
        // directly just when there is no descriptor.
        if (descriptor >= 0)
            _close(descriptor);
        else
            CloseHandle(write_end);
        CloseHandle(sinks.pipe);
        if (sinks.log != INVALID_HANDLE_VALUE) CloseHandle(sinks.log);
        if (sinks.original) CloseHandle(sinks.original);
        return;
    }
    // The pipe ends once no write handle is open, so leaving this one would keep finish_log
    // waiting in join.
    _close(descriptor);  // descriptor 2 holds the write end now
    SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
    reader = std::thread(copy_out, sinks);
    std::atexit(finish_log);
}

}  // namespace ovelo::win
