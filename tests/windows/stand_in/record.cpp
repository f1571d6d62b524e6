/*
 * Appends event lines to a log file and links counters into a list whose totals go to the same
 * log. Values should pass through field before being joined into a line, because record writes its
 * text unescaped. If no log could be opened, record drops the line.
 */
#include "record.hpp"

#include <mutex>
#include <vector>

namespace stand_in {
namespace {

std::mutex& log_mutex() {
    static std::mutex mutex;
    return mutex;
}

HANDLE log_file() {
    static HANDLE file = [] {
        wchar_t path[MAX_PATH];
        const DWORD length = GetEnvironmentVariableW(L"OVELO_STAND_IN_LOG", path, MAX_PATH);
        // A length of MAX_PATH or more is the size needed, meaning path was not filled.
        if (length == 0 || length >= MAX_PATH) return INVALID_HANDLE_VALUE;
        return CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }();
    return file;
}

DWORD ui_thread = 0;
LiveCount* counters = nullptr;

}  // namespace

void record(std::string_view line) {
    // Held across the write so lines from different threads don't interleave.
    std::lock_guard lock(log_mutex());
    const HANDLE file = log_file();
    if (file == INVALID_HANDLE_VALUE) return;
    std::string text(line);
    text += '\n';
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string field(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == ' ')
            out += "\\s";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    // A bare \0 marks empty text; a literal backslash is doubled, so real text "\0" becomes "\\0"
    // and stays distinct.
    return out.empty() ? std::string("\\0") : out;
}

std::string field(std::wstring_view text) {
    // WideCharToMultiByte fails on zero length, so empty text skips it.
    if (text.empty()) return field(std::string_view());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return field(std::string_view(utf8));
}

void set_ui_thread() { ui_thread = GetCurrentThreadId(); }
bool on_ui_thread() { return GetCurrentThreadId() == ui_thread; }

// Pushes onto the list head without a lock; counters is constant-initialized, so global LiveCounts
// may construct in any order.
LiveCount::LiveCount(const char* name) : kind(name), next(counters) { counters = this; }

void record_live_counts() {
    for (LiveCount* counter = counters; counter; counter = counter->next)
        record(std::string("live kind=") + counter->kind + " count=" + std::to_string(counter->live.load()));
}

}  // namespace stand_in
