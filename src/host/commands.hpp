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

    // Handles pending_files, read_pdf, save_pdf and print_page (exact byte match) and returns true; the call
    // is then completed exactly once, at once (pending_files, print_page) or from a task started with
    // shell.spawn (read_pdf, save_pdf). Any other name returns false and leaves the call untouched.
    // The shell must outlive the tasks it runs.
    bool dispatch(Call& call, Shell& shell);

private:
    std::shared_ptr<Pending> pending_;
};

}  // namespace ovelo
