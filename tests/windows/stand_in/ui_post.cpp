/*
 * Runs callables in later turns of the UI thread's message loop: one posted at once travels as a
 * heap pointer inside a message, a delayed one waits in a map under its timer's id, and the window
 * procedure runs both.
 */
#include "ui_post.hpp"

#include <windows.h>

#include <map>
#include <memory>

namespace stand_in {
namespace {

constexpr UINT k_run = WM_APP + 7;
HWND window = nullptr;
std::map<UINT_PTR, std::function<void()>> timers;  // UI thread only
UINT_PTR next_timer = 1;

LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == k_run) {
        std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
        (*work)();
        return 0;
    }
    if (message == WM_TIMER) {
        // A window timer repeats until killed; killing it before the work keeps it to one run even
        // if the work pumps messages.
        KillTimer(hwnd, wparam);
        const auto found = timers.find(wparam);
        if (found == timers.end()) return 0;
        // Moved out and erased first, since the work may add timers or re-enter this procedure.
        auto work = std::move(found->second);
        timers.erase(found);
        work();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

void start_posting() {
    if (window) return;
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"StandInEngine";
    RegisterClassExW(&window_class);
    window = CreateWindowExW(0, L"StandInEngine", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

void post(std::function<void()> work) {
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    // The message owns the callable only once posted; on failure it is freed here and never runs.
    if (PostMessageW(window, k_run, 0, reinterpret_cast<LPARAM>(owned.get()))) owned.release();
}

void post_after(unsigned delay_ms, std::function<void()> work) {
    const UINT_PTR id = next_timer++;
    timers[id] = std::move(work);
    SetTimer(window, id, delay_ms, nullptr);
}

}  // namespace stand_in
