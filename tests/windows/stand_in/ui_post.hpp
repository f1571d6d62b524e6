// Work for the engine's own later turn on the UI thread, as the real engine answers its callers: through a
// message-only window, so it runs in every message loop, a modal dialog's included.
#pragma once

#include <functional>

namespace stand_in {

// UI thread first, once: makes the window.
void start_posting();
void post(std::function<void()> work);
// Runs work on the UI thread after delay_ms (a timer of the window).
void post_after(unsigned delay_ms, std::function<void()> work);

}  // namespace stand_in
