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

// argv without argv[0], keeping (unchanged, in order, duplicates included) the valid UTF-8 arguments that
// pass the PDF path rule.
std::vector<std::string> collect_pending(int argc, const char* const* argv);

}  // namespace ovelo
