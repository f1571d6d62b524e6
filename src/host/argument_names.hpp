// The command line's file names that the page knows by another text: a name that is not UTF-8 reaches the
// page as text made from it (text_of_name), and read_pdf opens the name itself when it is asked for that text.
#pragma once

#include <map>
#include <string>

namespace ovelo {

class ArgumentNames {
public:
    // Records that the page knows name by text.
    void add(std::string text, std::string name) { names_.try_emplace(std::move(text), std::move(name)); }

    // What to open for path: the name recorded for that text, else path itself.
    const std::string& to_open(const std::string& path) const {
        const auto found = names_.find(path);
        return found == names_.end() ? path : found->second;
    }

private:
    std::map<std::string, std::string> names_;
};

// The command line's names, kept once at start-up before any other thread runs and only read afterwards, as the
// command line itself is. read_pdf looks them up, whichever way its call came.
void keep_argument_names(ArgumentNames names);
const ArgumentNames& argument_names();

}  // namespace ovelo
