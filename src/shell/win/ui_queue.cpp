/*
 * Carries functions to the UI thread through a message-only window. post puts a function on the
 * heap and sends its address as the message's lParam; queue_proc, called from the UI thread's
 * message loop, takes it back, runs it and deletes it. Each function therefore belongs to its
 * message while it waits. window_ is atomic because other threads read it in post while close
 * clears it.
 */
#include "shell/win/ui_queue.hpp"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "shell/win/com_text.hpp"

namespace ovelo::win {
namespace {

constexpr UINT k_run_message = WM_APP + 1;
constexpr wchar_t k_class_name[] = L"OveloUiQueue";

using Work = std::function<void()>;

// Exceptions end here because they must not unwind through a window procedure into the system code
// that called it.
void run_guarded(Work& work) noexcept {
    try {
        work();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "work on the UI thread failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "work on the UI thread failed\n");
    }
}

LRESULT CALLBACK queue_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != k_run_message) return DefWindowProcW(window, message, wparam, lparam);
    // Owned again before it runs, so the function is deleted whether it succeeds or throws.
    std::unique_ptr<Work> work(reinterpret_cast<Work*>(lparam));
    run_guarded(*work);
    return 0;
}

void register_class() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = queue_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = k_class_name;
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("cannot register the UI queue's window class: " +
                                 hresult_text(HRESULT_FROM_WIN32(GetLastError())));
}

}  // namespace

UiQueue::UiQueue(HWND window) : window_(window), thread_(GetCurrentThreadId()) {}

std::shared_ptr<UiQueue> UiQueue::create() {
    register_class();
    HWND window =
        CreateWindowExW(0, k_class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window)
        throw std::runtime_error("cannot create the UI queue's window: " +
                                 hresult_text(HRESULT_FROM_WIN32(GetLastError())));
    return std::make_shared<UiQueue>(window);
}

bool UiQueue::post(std::function<void()> fn) {
    HWND window = window_.load();
    if (!window) return false;
    auto work = std::make_unique<Work>(std::move(fn));
    if (!PostMessageW(window, k_run_message, 0, reinterpret_cast<LPARAM>(work.get()))) return false;
    // Given up only after the message is posted; when posting fails the unique_ptr still owns the
    // function and deletes it.
    work.release();  // queue_proc owns it now
    return true;
}

void UiQueue::close() {
    // Cleared before the queue is drained, so a post that reads window_ from now on is refused. A
    // second close finds null and does nothing.
    HWND window = window_.exchange(nullptr);
    if (!window) return;
    MSG message;
    // Destroying the window would discard its waiting messages but not the functions they point
    // to, so those are deleted first.
    while (PeekMessageW(&message, window, k_run_message, k_run_message, PM_REMOVE))
        delete reinterpret_cast<Work*>(message.lParam);
    DestroyWindow(window);
}

}  // namespace ovelo::win
