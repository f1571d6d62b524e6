// The host's four commands and the dispatcher that routes a page call to them.
#pragma once

#include <memory>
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

    // Completes the call exactly once: pending_files and print_page (exact byte match) at once, read_pdf and
    // save_pdf from a task started with shell.spawn, any other name at once with "Command NAME not found".
    // The shell must outlive the tasks it runs.
    void dispatch(Call& call, Shell& shell);

private:
    std::shared_ptr<Pending> pending_;
};

}  // namespace ovelo
