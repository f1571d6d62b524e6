/*
 * Filters arguments down to PDF paths, and hands a stored list out once under a lock.
 */
#include "host/pending.hpp"

#include <map>
#include <string_view>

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

CommandLineFiles collect_pending(const std::vector<std::string>& arguments) {
    CommandLineFiles files;
    std::map<std::string, std::string_view> named;  // each text listed, and the argument it stands for
    for (const std::string& arg : arguments) {
        std::string text = text_of_name(arg);
        if (!is_pdf_path(text)) continue;
        // try_emplace keeps the first argument for a text, so an identical repeat passes and a
        // different argument is skipped.
        if (named.try_emplace(text, arg).first->second != arg) continue;
        if (text != arg) files.names.add(text, arg);
        // Moved last, since the lines above still read text.
        files.list.push_back(std::move(text));
    }
    return files;
}

}  // namespace ovelo
