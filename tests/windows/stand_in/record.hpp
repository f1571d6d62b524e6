// What the stand-in engine saw, one line per event in the file OVELO_STAND_IN_LOG names, for the tests to
// read; and how many of its objects are alive, so a test can tell that the shell released them all.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <string_view>

namespace stand_in {

// Appends "event key=value ..." and a line break; safe from any thread.
void record(std::string_view line);

// Text for a record: UTF-8, with spaces, line breaks and backslashes escaped so a value is one field.
std::string field(std::wstring_view text);
std::string field(std::string_view text);

// The thread the engine was created on: the shell's UI thread.
void set_ui_thread();
bool on_ui_thread();

// Counts an object kind's live instances; at process detach each kind's count is recorded.
struct LiveCount {
    const char* kind;
    std::atomic<long> live{0};
    LiveCount* next;
    explicit LiveCount(const char* name);
};
void record_live_counts();

template <LiveCount& counter>
struct Counted {
    Counted() { ++counter.live; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    ~Counted() { --counter.live; }
};

}  // namespace stand_in
