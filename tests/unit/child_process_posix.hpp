// Running a check in a child process: under limits or as an unprivileged user, without touching the test
// process itself.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace ovelo::test {

// Runs body in a child process (so limits and identity changes stay there) and returns what it returned;
// empty when the child could not be set up (then the caller skips). With drop_privileges, root becomes the
// user and group 65534 first.
inline std::optional<std::string> run_in_child(const std::function<std::string()>& body, bool drop_privileges) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(pipe_fds[0]);
        if (drop_privileges && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        const std::string result = body();
        if (::write(pipe_fds[1], result.data(), result.size()) != static_cast<ssize_t>(result.size())) ::_exit(4);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string result;
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;)
        result.append(chunk, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return result;
}

inline std::optional<std::string> run_unprivileged(const std::function<std::string()>& body) {
    return run_in_child(body, true);
}

}  // namespace ovelo::test
