// The host's commands and the dispatcher that routes a page call to them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "host/pending.hpp"
#include "host/shell.hpp"

namespace ovelo {

// "Command NAME not found", for names the dispatcher does not handle.
std::string command_not_found(std::string_view name);

class Commands {
public:
    explicit Commands(std::shared_ptr<Pending> pending) : pending_(std::move(pending)) {}

    // Completes the call exactly once: pending_files, follow_file and unfollow_file (exact byte match) at once,
    // print_page when the shell says the print has ended, read_pdf and save_pdf from a task started with
    // shell.spawn, any other name at once with "Command NAME not found".
    // The shell must outlive the tasks it runs.
    void dispatch(Call& call, Shell& shell);

    // Blocks until no save is under way. At exit, once the shell refuses dialogs, every save ends soon:
    // one waiting for the user is cancelled, one writing finishes its file, so none is cut off half-written.
    void wait_for_saves();

private:
    struct SavesInFlight {
        std::mutex mutex;
        std::condition_variable idle;
        std::size_t count = 0;
    };
    std::shared_ptr<Pending> pending_;
    std::shared_ptr<SavesInFlight> saves_ = std::make_shared<SavesInFlight>();
};

}  // namespace ovelo
