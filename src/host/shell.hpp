// The seam between the host's logic and a window shell: what the host needs from any backend.
// Nothing here names a toolkit type, so the host's rules compile and test anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ovelo {

// An owned, uninitialised byte buffer: a whole file travels through the host in exactly one of these.
struct ByteBuffer {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
};

// The three ways a command call can end.
struct JsonResult {
    std::string text;  // one serialised JSON value
};
struct ErrorResult {
    std::string text;  // the error text the page's call is rejected with
};
using Answer = std::variant<JsonResult, ByteBuffer, ErrorResult>;

// Completes one page call. The shell guarantees that only the first completion counts, that completion
// from any thread is allowed, and that an answer for a window that is gone is dropped.
using Responder = std::function<void(Answer)>;

// Takes the bytes of a completed upload of the caller's page by its id, or nothing when there is none such.
using UploadTaker = std::function<std::optional<ByteBuffer>(std::string_view id)>;

// One command call as the shell hands it to the host.
struct Call {
    std::string name;           // the command name, bytes exactly as the page sent them
    std::string args;           // the JSON text of the arguments, as sent (normally an object)
    std::uintptr_t window = 0;  // opaque handle of the caller's window, for print()
    Responder respond;
    UploadTaker take_upload;  // empty where the shell takes no uploads
};

// Hands a call to the host, which answers it exactly once (an unknown name included). Main thread.
class Shell;
using Dispatcher = std::function<void(Call&, Shell&)>;

// What the user answered in the save dialog.
struct DialogChoice {
    enum class Kind { Cancelled, Path, Uri } kind = Kind::Cancelled;
    std::string value;  // a local path (Path) or a URI (Uri)
};

struct FileFilter {
    std::string label;
    std::vector<std::string> extensions;  // without the dot
};

// How a print handed to a web view ended: nothing once the page's print function has returned (the print
// dialog closed, printed or cancelled), or the error text when the request could not be carried out.
using PrintDone = std::function<void(std::optional<std::string> error)>;

// What a window shell offers the host.
class Shell {
public:
    virtual ~Shell() = default;

    // Runs task on the asynchronous task pool.
    virtual void spawn(std::function<void()> task) = 0;

    // Shows the native save dialog and blocks the calling pool task until the user answers.
    // Must not be called on the main thread.
    virtual DialogChoice save_dialog(const std::string& suggested_name, const std::vector<FileFilter>& filters) = 0;

    // Asks the user whether to replace an existing file they never picked; blocks like save_dialog.
    virtual bool confirm_replace(const std::string& path) = 0;

    // Has the caller's web view run the page's print, and calls done exactly once when it has ended (from
    // within the call when the request cannot be handed over). Main thread; it does not block for the dialog.
    virtual void print(std::uintptr_t window, PrintDone done) = 0;

    // Main thread. Watches the file at path for the caller's window, in place of any file it watched before,
    // and sends its page the host event "file-changed" ({"path": path}) each time the file has settled after
    // a change; with no path it stops watching. A file renamed within its folder, its old name left empty, is followed
    // under its new name, and the page hears {"path": new path, "from": old path}. Watching ends when the
    // window closes or its page loads anew.
    virtual void follow_file(std::uintptr_t window, std::optional<std::string> path) = 0;
};

}  // namespace ovelo
