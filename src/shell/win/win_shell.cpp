/*
 * Runs the shell's work on the right threads and links windows to their web views. spawn hands
 * tasks to the Windows thread pool, while the dialog methods go through wait_for_ui, which posts
 * to the UI thread and blocks the caller until an answer is delivered. views_ maps each window to
 * its web view, and print and follow_file need an entry there first. followings_ holds the file
 * each window follows, and its changes reach the page as JSON messages.
 */
#include "shell/win/win_shell.hpp"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "host/json_args.hpp"
#include "host/utf16_win.hpp"
#include "shell/win/com_handler.hpp"
#include "shell/win/com_text.hpp"
#include "shell/win/save_dialogs.hpp"

namespace ovelo::win {
namespace {

using Task = std::function<void()>;

// Takes ownership of the task first, so it is freed even when it throws. Exceptions end here
// because none may escape into the pool that called.
void CALLBACK run_task(PTP_CALLBACK_INSTANCE instance, void* context) {
    std::unique_ptr<Task> task(static_cast<Task*>(context));
    // Tells the pool that this thread may be busy for long, so that other callbacks are not held
    // up behind it.
    CallbackMayRunLong(instance);
    try {
        (*task)();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pool task failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "pool task failed\n");
    }
}

}  // namespace

void WinShell::spawn(std::function<void()> task) {
    auto owned = std::make_unique<Task>(std::move(task));
    if (!TrySubmitThreadpoolCallback(run_task, owned.get(), nullptr))
        throw std::runtime_error("cannot start a pool task: " + hresult_text(HRESULT_FROM_WIN32(GetLastError())));
    // The task may already have run and been deleted by now; release only forgets the pointer and
    // does not touch it. Until the submit succeeds, owned frees the task if the throw above is
    // taken.
    owned.release();  // run_task owns it now
}

template <typename T>
T WinShell::wait_for_ui(T refused, std::function<void(Deliver<T>)> start) {
    // The UI thread itself would wait for its own loop for ever.
    if (ui_->on_ui_thread()) {
        std::fprintf(stderr, "a blocking dialog was requested on the UI thread\n");
        return refused;
    }
    // Each path has to call deliver, or the calling thread stays blocked: start does so with the
    // real answer, the catch does when start throws, and the last line does when the queue refuses
    // the post.
    return waits_.wait<T>(refused, [this, &start, refused](Deliver<T> deliver) {
        const bool posted = ui_->post([start = std::move(start), deliver, refused] {
            try {
                start(deliver);
            } catch (...) {
                deliver(refused);
                throw;  // reported by the queue
            }
        });
        if (!posted) deliver(refused);
    });
}

DialogChoice WinShell::save_dialog(const std::string& suggested_name, const std::vector<FileFilter>& filters) {
    return wait_for_ui<DialogChoice>(DialogChoice{}, [this, suggested_name, filters](Deliver<DialogChoice> deliver) {
        deliver(show_save_dialog(owner_, suggested_name, filters));
    });
}

// False is also the answer when the question could not be asked, so a failure never counts as
// consent to replace the file.
bool WinShell::confirm_replace(const std::string& path) {
    return wait_for_ui<bool>(false, [this, path](Deliver<bool> deliver) { deliver(ask_replace(owner_, path)); });
}

// The script completes once the page's print function has returned, that is once its print dialog has closed.
void WinShell::print(std::uintptr_t window, PrintDone done) {
    const auto found = views_.find(window);
    if (found == views_.end()) {
        done(std::string("the window's web view is no longer available"));
        return;
    }
    // Shared because both the completion handler and the immediate failure check below need the
    // callback.
    auto shared = std::make_shared<PrintDone>(std::move(done));
    const auto printed = make_handler<ICoreWebView2ExecuteScriptCompletedHandler>([shared](HRESULT result, LPCWSTR) {
        (*shared)(FAILED(result) ? std::optional<std::string>("the page's print failed: " + hresult_text(result))
                                 : std::nullopt);
        return S_OK;
    });
    const HRESULT hr = found->second->ExecuteScript(L"window.print()", printed.Get());
    if (FAILED(hr)) (*shared)("cannot hand the print request to the web view: " + hresult_text(hr));
}

void WinShell::set_web_view(std::uintptr_t window, ICoreWebView2* view) {
    if (view) {
        views_[window] = view;
    } else {
        // Dropping the following together with the view stops notices for a window that has no
        // page to receive them.
        views_.erase(window);
        followings_.erase(window);
    }
}

// Replaces whatever the window followed before; no path, or a window without a view, just stops
// following. The maps have no lock and notify uses them on the UI thread, so this must be called
// there too.
void WinShell::follow_file(std::uintptr_t window, std::optional<std::string> path) {
    followings_.erase(window);
    if (!path || !views_.contains(window)) return;
    // Marks this following, so notices still queued from an earlier one are dropped. If a.txt had
    // serial 1 and b.txt now has 2, a late notice for a.txt finds 2 and returns.
    const auto serial = ++follow_serial_;
    // On the UI thread: {"event": "file-changed", "payload": the JSON text of {"path": path} or, after a
    // rename, of {"path": new path, "from": old path}}, as the bridge's listeners take it.
    auto notify = [this, window, serial](std::optional<std::string> renamed_to) {
        const auto following = followings_.find(window);
        const auto view = views_.find(window);
        if (following == followings_.end() || following->second.serial != serial || view == views_.end()) return;
        std::string& followed = following->second.path;
        std::string payload;
        if (renamed_to) {
            // Built before followed is overwritten, as it needs the old path. After renames a to b
            // to c, the second message says from b, not from a.
            payload = "{\"path\":" + json_string(*renamed_to) + ",\"from\":" + json_string(followed) + "}";
            followed = std::move(*renamed_to);
        } else {
            payload = "{\"path\":" + json_string(followed) + "}";
        }
        // The payload is encoded a second time, so the page receives it as a string:
        // {"path":"a.txt"} travels as "{\"path\":\"a.txt\"}".
        const std::wstring message =
            utf16_from_utf8("{\"event\":\"file-changed\",\"payload\":" + json_string(payload) + "}");
        const HRESULT hr = view->second->PostWebMessageAsJson(message.c_str());
        if (FAILED(hr)) std::fprintf(stderr, "cannot tell the page its file changed: %s\n", hresult_text(hr).c_str());
    };
    // The follower's callback only posts, leaving the maps and the web view to the UI thread. The
    // path is passed here before the next statement moves it away.
    auto follower = std::make_unique<FileFollower>(*path, reinterpret_cast<HWND>(window),
                                                   [ui = ui_, notify](std::optional<std::string> renamed_to) {
                                                       ui->post([notify, renamed_to] { notify(renamed_to); });
                                                   });
    followings_.emplace(window, Following{serial, std::move(*path), std::move(follower)});
}

}  // namespace ovelo::win
