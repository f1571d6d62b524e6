#include "host/save_destination_posix.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>

#include "host/io_error.hpp"

namespace ovelo {
namespace {

constexpr int max_links = 40;  // the kernel's own limit on the links one path may pass through

// The kernel's rule for following a link (fs.protected_symlinks), whatever that setting is here.
void check_may_follow(const struct stat& link, const std::string& folder) {
    struct stat dir {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0) throw IoError::from_os_error(errno);
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    if (shared && link.st_uid != ::geteuid() && link.st_uid != dir.st_uid) throw IoError::from_os_error(EACCES);
}

std::string link_text(const std::string& link, const struct stat& st) {
    // st_size is the text's length where the file system knows it; a text that fills the buffer may be longer.
    std::string text(std::max<std::size_t>(static_cast<std::size_t>(st.st_size), 255) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
        if (n < 0) throw IoError::from_os_error(errno);
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// Puts the components of path (its names between separators) at the front of components, in order.
void push_components(std::deque<std::string>& components, const std::string& path) {
    std::deque<std::string> own;
    for (std::size_t start = 0; start < path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) own.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    components.insert(components.begin(), own.begin(), own.end());
}

}  // namespace

// Walks path one name at a time as the kernel does, with every folder reached so far free of links, so ".."
// after a link leads where the kernel's walk would.
std::string save_destination(const std::string& path) {
    std::string reached = path.starts_with('/') ? "/" : "";  // a folder, with its separator; "" for the current
    std::deque<std::string> left;
    push_components(left, path);
    std::string link_to_replace;  // the chosen file's own link, the destination if its chain leads nowhere
    int links = 0;
    while (!left.empty()) {
        const std::string name = std::move(left.front());
        left.pop_front();
        if (name == ".") continue;
        const std::string next = reached + name;
        struct stat st {};
        // What is missing here is the save's to create, or its error to meet on the path as it was chosen.
        if (::lstat(next.c_str(), &st) != 0) {
            if (!link_to_replace.empty()) return link_to_replace;
            return left.empty() ? next : path;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (left.empty()) return next;
            reached = next + "/";
            continue;
        }
        if (left.empty() && link_to_replace.empty()) link_to_replace = next;
        if (++links > max_links) return !link_to_replace.empty() ? link_to_replace : path;
        check_may_follow(st, reached);
        const std::string target = link_text(next, st);
        if (target.starts_with('/')) reached.assign(1, '/');
        push_components(left, target);
    }
    return reached;
}

}  // namespace ovelo
