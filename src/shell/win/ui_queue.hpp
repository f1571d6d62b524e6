// Work for the UI thread, handed over from any thread. Each piece travels as a message posted to a
// message-only window of the queue's own: a window's messages reach it through every message loop, a modal
// dialog's nested loop included, where thread messages would be lost.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>

namespace ovelo::win {

class UiQueue {
public:
    // On the thread that will run the message loop (the UI thread). Throws when the window cannot be made.
    static std::shared_ptr<UiQueue> create();
    UiQueue(const UiQueue&) = delete;
    UiQueue& operator=(const UiQueue&) = delete;

    // Runs fn on the UI thread from its message loop, after what was posted before. False (and fn dropped)
    // once the queue is closed. A throwing fn is reported on standard error; nothing escapes into the loop.
    bool post(std::function<void()> fn);

    bool on_ui_thread() const { return GetCurrentThreadId() == thread_; }

    // UI thread, once the loop has ended: drops what was never run; later posts are refused.
    void close();

    explicit UiQueue(HWND window);

private:
    std::atomic<HWND> window_;
    DWORD thread_;
};

}  // namespace ovelo::win
