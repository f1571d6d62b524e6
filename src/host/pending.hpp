// The PDF paths named on the command line, handed to the page once.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace ovelo {

class Pending {
public:
    explicit Pending(std::vector<std::string> files = {}) : files_(std::move(files)) {}

    // Swaps the list out under the lock, leaving it empty.
    std::vector<std::string> take();

private:
    std::mutex mutex_;
    std::vector<std::string> files_;
};

// Of the arguments after the program's own path (command_line_arguments), the valid UTF-8 ones that pass the
// PDF path rule, unchanged, in order, duplicates included.
std::vector<std::string> collect_pending(const std::vector<std::string>& arguments);

}  // namespace ovelo
