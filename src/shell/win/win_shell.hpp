// The Win32/WebView2 implementation of the seam: the system thread pool, the save dialogs, printing and
// following files.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "host/shell.hpp"
#include "host/user_waits.hpp"
#include "shell/win/file_follow_win.hpp"
#include "shell/win/ui_queue.hpp"
#include "shell/win/webview2.hpp"

namespace ovelo::win {

class WinShell final : public Shell {
public:
    explicit WinShell(std::shared_ptr<UiQueue> ui) : ui_(std::move(ui)) {}
    WinShell(const WinShell&) = delete;
    WinShell& operator=(const WinShell&) = delete;

    // Each task gets a worker of the process's thread pool, marked as running long: a task may wait for the
    // user or a slow file as long as it likes without holding up other tasks.
    void spawn(std::function<void()> task) override;
    DialogChoice save_dialog(const std::string& suggested_name, const std::vector<FileFilter>& filters) override;
    bool confirm_replace(const std::string& path) override;
    void print(std::uintptr_t window, PrintDone done) override;
    // The page hears file-changed as a web message, which the bridge hands to its listeners.
    void follow_file(std::uintptr_t window, std::optional<std::string> path) override;

    // UI thread: the window the dialogs belong to.
    void set_dialog_owner(HWND owner) { owner_ = owner; }
    // UI thread: the web view of the window whose handle calls carry; null when it is gone, which ends the
    // following of its file too.
    void set_web_view(std::uintptr_t window, ICoreWebView2* view);

    // The window closed: open dialogs are answered as cancelled and no new one is shown, so no pool task waits
    // for a user who is gone.
    void close() { waits_.close(); }

private:
    // start runs on the UI thread and delivers once, now or later; the calling pool task waits for it.
    template <typename T>
    T wait_for_ui(T refused, std::function<void(Deliver<T>)> start);

    std::shared_ptr<UiQueue> ui_;
    UserWaits waits_;
    HWND owner_ = nullptr;
    std::map<std::uintptr_t, Microsoft::WRL::ComPtr<ICoreWebView2>> views_;
    struct Following {
        unsigned long long serial;  // tells a notice of this following from one of an earlier file
        std::string path;           // the file followed, under its latest name
        std::unique_ptr<FileFollower> follower;
    };
    std::map<std::uintptr_t, Following> followings_;
    unsigned long long follow_serial_ = 0;
};

}  // namespace ovelo::win
