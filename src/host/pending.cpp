#include "host/pending.hpp"

#include "host/pdf_path.hpp"
#include "host/utf8.hpp"

namespace ovelo {

std::vector<std::string> Pending::take() {
    std::vector<std::string> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(files_);
    }
    return taken;
}

std::vector<std::string> collect_pending(const std::vector<std::string>& arguments) {
    std::vector<std::string> files;
    for (const std::string& arg : arguments) {
        // The list holds text only; an argument that is not UTF-8 cannot name a file the page can show.
        if (is_valid_utf8(arg) && is_pdf_path(arg)) files.push_back(arg);
    }
    return files;
}

}  // namespace ovelo
