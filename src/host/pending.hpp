// The PDF paths named on the command line, handed to the page once.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "host/argument_names.hpp"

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

// The pending-file list the command line gives, and the names behind its texts that are not the names.
struct CommandLineFiles {
    std::vector<std::string> list;
    ArgumentNames names;
};

// Of the arguments after the program's own path (command_line_arguments), the ones that pass the PDF path rule,
// in order, duplicates included, each as its text (text_of_name): a UTF-8 argument unchanged, and one that is not
// UTF-8 as text whose name is kept in names. An argument whose text is already another argument's is left out:
// read_pdf could not tell which of the two the page asks for.
CommandLineFiles collect_pending(const std::vector<std::string>& arguments);

}  // namespace ovelo
