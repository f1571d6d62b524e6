/*
 * Turns changes in one folder into calls of `settled` for one followed file, on the follower's own
 * thread. The constructor starts run(), which tries watch_folder() and turns to poll() when the
 * folder cannot be watched. Either loop sleeps in wait(), feeds what it sees into quiet_ and lets
 * tell_if_settled() report once the quiet deadline has passed. After the constructor, path_, name_
 * and quiet_ belong to that thread and have no lock. The stop event ends either loop, and the
 * destructor then joins the thread.
 */
#include "shell/win/file_follow_win.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>

#include "host/file_stamp.hpp"
#include "host/utf16_win.hpp"

namespace ovelo::win {
namespace {

constexpr DWORD k_poll_interval_ms = 2000;
constexpr DWORD k_records_size = 64 * 1024;
constexpr DWORD k_changes = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                            FILE_NOTIFY_CHANGE_CREATION;

bool same_name(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

std::optional<FileEvent> event_of(DWORD action) {
    switch (action) {
        case FILE_ACTION_MODIFIED:
            return FileEvent::Changed;
        case FILE_ACTION_ADDED:
        case FILE_ACTION_RENAMED_NEW_NAME:  // another file renamed over it
            return FileEvent::Created;
        case FILE_ACTION_REMOVED:
        case FILE_ACTION_RENAMED_OLD_NAME:  // it was renamed away
            return FileEvent::Deleted;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::vector<NameChange> changes_to_name(const std::byte* records, std::size_t size, std::wstring_view name) {
    std::vector<NameChange> changes;
    constexpr std::size_t header = offsetof(FILE_NOTIFY_INFORMATION, FileName);
    bool renamed_away = false;  // the record before was ours renamed: this one may name where it went
    for (std::size_t at = 0; at + header <= size;) {
        FILE_NOTIFY_INFORMATION record;
        std::memcpy(&record, records + at, header);
        const std::size_t name_bytes = record.FileNameLength;
        if (at + header + name_bytes > size) break;  // a record cut short ends the list
        std::wstring record_name(name_bytes / sizeof(wchar_t), L'\0');
        std::memcpy(record_name.data(), records + at + header, record_name.size() * sizeof(wchar_t));
        // A rename comes as two records, the old name and then the new. With a.txt followed, old
        // a.txt adds a Deleted and new b.txt fills that entry's renamed_to; back() exists because
        // the old-name record has just added it. A.txt as the new name is only a change of case,
        // so it falls through and counts as Created.
        if (renamed_away && record.Action == FILE_ACTION_RENAMED_NEW_NAME && !same_name(record_name, name)) {
            changes.back().renamed_to = record_name;
        } else if (same_name(record_name, name)) {
            if (auto event = event_of(record.Action)) changes.push_back({*event, {}});
        }
        renamed_away = record.Action == FILE_ACTION_RENAMED_OLD_NAME && same_name(record_name, name);
        if (record.NextEntryOffset == 0) break;
        at += record.NextEntryOffset;
    }
    return changes;
}

FileFollower::FileFollower(const std::string& path, HWND window, Settled settled)
    : path_(utf16_from_utf8(path)),
      window_(window),
      settled_(std::move(settled)),
      stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!stop_) throw std::runtime_error("cannot make the event that stops following a file");
    const auto slash = path_.find_last_of(L"\\/");
    folder_ = slash == std::wstring::npos ? std::wstring(L".") : path_.substr(0, slash + 1);
    name_ = slash == std::wstring::npos ? path_ : path_.substr(slash + 1);
    // Started last, because run() uses path_, folder_, name_ and stop_ at once.
    thread_ = std::thread([this] { run(); });
}

FileFollower::~FileFollower() {
    // The stop event is manual-reset, so it stays set for whichever wait comes next. A `settled`
    // call in progress finishes before join() returns, so the follower must not be destroyed from
    // inside `settled`.
    SetEvent(stop_.get());
    thread_.join();
}

void FileFollower::run() {
    // An exception that left the thread's function would end the whole program; caught here, it
    // ends only the following.
    try {
        if (!watch_folder()) poll();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "following a file failed: %s\n", e.what());
    }
}

FileFollower::Woken FileFollower::wait(HANDLE other, DWORD longest) {
    DWORD timeout = longest;
    if (const auto deadline = quiet_.deadline()) {
        // Rounded up, so a deadline 0.3 ms away waits 1 ms instead of waking early and looping
        // with 0. An overdue deadline waits 0 ms; without a deadline `longest` stands as given.
        const long long left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - FollowClock::now()).count();
        timeout = DWORD(std::min<long long>(std::max<long long>(left, 0), longest));
    }
    const HANDLE handles[] = {stop_.get(), other};
    switch (WaitForMultipleObjects(other ? 2 : 1, handles, FALSE, timeout)) {
        case WAIT_OBJECT_0 + 1:
            return Woken::Signalled;
        case WAIT_TIMEOUT:
            return Woken::TimedOut;
        default:
            return Woken::Stopped;
    }
}

void FileFollower::tell_if_settled() {
    auto settled = quiet_.due(FollowClock::now());
    if (!settled) return;
    if (!settled->renamed_to) {
        settled_(std::nullopt);
        return;
    }
    path_ = utf16_from_utf8(*settled->renamed_to);
    name_ = path_.substr(folder_.size());
    settled_(std::move(settled->renamed_to));
}

// False when the folder cannot be watched, before anything was seen.
bool FileFollower::watch_folder() {
    UniqueHandle folder(CreateFileW(folder_.c_str(), FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    if (!folder) return false;
    UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done) return false;
    // DWORD-aligned, as the records must be.
    std::vector<DWORD> records(k_records_size / sizeof(DWORD));
    OVERLAPPED overlapped{};
    overlapped.hEvent = done.get();
    const auto ask = [&] {
        ResetEvent(done.get());
        return ReadDirectoryChangesW(folder.get(), records.data(), k_records_size, FALSE, k_changes, nullptr,
                                     &overlapped, nullptr) != 0;
    };
    if (!ask()) return false;
    for (;;) {
        const Woken woken = wait(done.get(), INFINITE);
        if (woken == Woken::Stopped) break;
        if (woken == Woken::TimedOut) {
            // The read is still pending here, so it must not be asked for again.
            tell_if_settled();
            continue;
        }
        DWORD size = 0;
        const bool read = GetOverlappedResult(folder.get(), &overlapped, &size, FALSE) != 0;
        const auto now = FollowClock::now();
        if (read && size > 0) {
            for (const NameChange& change :
                 changes_to_name(reinterpret_cast<const std::byte*>(records.data()), size, name_)) {
                // A new name that cannot be written as UTF-8 leaves no path to report, so the
                // rename counts as a deletion.
                if (change.renamed_to.empty())
                    quiet_.observe(change.event, now);
                else if (auto renamed_to = utf8_from_utf16(folder_ + change.renamed_to))
                    quiet_.renamed(*renamed_to, now);
                else
                    quiet_.observe(FileEvent::Deleted, now);
            }
        } else if (read) {
            // More changed than the records could hold: the file may be among them.
            quiet_.observe(stamp_of(path_).exists ? FileEvent::Changed : FileEvent::Deleted, now);
        }
        // Asked only after the records have been gone through, as the next read fills the same
        // buffer.
        if (!ask()) {
            std::fprintf(stderr, "the folder of a followed file can no longer be watched; checking it instead\n");
            poll();
            // True, as poll() has already run until the stop; false would make run() start it
            // again.
            return true;
        }
    }
    // The system may write to records and overlapped until the read has ended, so both must
    // outlive it. Cancelling only asks for the end; the TRUE below waits for it.
    CancelIoEx(folder.get(), &overlapped);
    DWORD ignored = 0;
    GetOverlappedResult(folder.get(), &overlapped, &ignored, TRUE);
    return true;
}

void FileFollower::poll() {
    FileStamp stamp = stamp_of(path_);
    auto next_check = FollowClock::now() + std::chrono::milliseconds(k_poll_interval_ms);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_check - FollowClock::now()).count();
        if (wait(nullptr, DWORD(std::max<long long>(left, 0))) == Woken::Stopped) return;
        tell_if_settled();
        if (FollowClock::now() < next_check) continue;
        next_check += std::chrono::milliseconds(k_poll_interval_ms);
        // stamp stays as it was while another window is in front, so a change made meanwhile shows
        // at the first check after the return.
        if (GetForegroundWindow() != window_) continue;
        const FileStamp now = stamp_of(path_);
        if (const auto change = stamp_change(stamp, now)) quiet_.observe(*change, FollowClock::now());
        stamp = now;
    }
}

}  // namespace ovelo::win
