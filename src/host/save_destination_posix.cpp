#include "host/save_destination_posix.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/io_error.hpp"
#include "host/save_target.hpp"

namespace ovelo {
namespace {

constexpr int max_links = 40;  // the kernel's own limit on a chain of links

// The folder a path's last component is in, "" for the current one.
std::string folder_of(const std::string& path) {
    const auto target = save_target(path);
    return target ? target->folder : std::string();
}

// The kernel's rule for following a link (fs.protected_symlinks), whatever that setting is here.
void check_may_follow(const struct stat& link, const std::string& folder) {
    struct stat dir {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0) throw IoError::from_os_error(errno);
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    const uid_t saver = ::geteuid();
    if (shared && link.st_uid != saver && link.st_uid != dir.st_uid) throw IoError::from_os_error(EACCES);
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

}  // namespace

std::string save_destination(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop <= max_links; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) return hop == 0 ? current : path;
        if (!S_ISLNK(st.st_mode)) return current;
        const std::string folder = folder_of(current);
        check_may_follow(st, folder);
        std::string target = link_text(current, st);
        // A relative target counts from the link's folder; the kernel resolves that folder's own links.
        current = target.starts_with('/') ? std::move(target) : folder + target;
    }
    return path;
}

}  // namespace ovelo
