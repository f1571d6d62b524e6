#include "host/pending.hpp"

#include <cstring>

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

std::vector<std::string> collect_pending(int argc, const char* const* argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i], std::strlen(argv[i]));
        // The list holds text only; an argument that is not UTF-8 cannot name a file the page can show.
        if (is_valid_utf8(arg) && is_pdf_path(arg)) files.emplace_back(arg);
    }
    return files;
}

}  // namespace ovelo
