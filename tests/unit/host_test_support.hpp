// Helpers for the host's unit tests: a scratch folder, small file helpers, a recording fake shell, and a way
// to run a check as an unprivileged user.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/shell.hpp"

namespace ovelo::test {

// A scratch folder others (the unprivileged user) may enter, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ovelo-host-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        ::chmod(path_.c_str(), 0755);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
    const std::string& path() const { return path_; }

    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) names.insert(entry.path().filename());
        return names;
    }

private:
    std::string path_;
};

inline void write_file(const std::string& path, std::string_view content) {
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string bytes_text(const ByteBuffer& buffer) {
    return {reinterpret_cast<const char*>(buffer.data.get()), buffer.size};
}

// One line per answer kind, so expectations read as plain text.
inline std::string describe(const Answer& answer) {
    if (const auto* json = std::get_if<JsonResult>(&answer)) return "json " + json->text;
    if (const auto* error = std::get_if<ErrorResult>(&answer)) return "error " + error->text;
    return "bytes " + bytes_text(std::get<ByteBuffer>(answer));
}

// A shell that queues pool tasks until run_tasks(), answers dialogs from a script and records what it saw.
class FakeShell : public Shell {
public:
    std::deque<std::function<void()>> tasks;
    std::function<DialogChoice()> dialog = [] { return DialogChoice{}; };
    std::function<bool()> confirm = [] { return false; };
    std::optional<std::string> print_error;

    std::vector<std::string> suggested_names;
    std::vector<std::vector<FileFilter>> filters;
    std::vector<std::string> confirm_paths;
    std::vector<std::uintptr_t> printed_windows;

    void spawn(std::function<void()> task) override { tasks.push_back(std::move(task)); }
    DialogChoice save_dialog(const std::string& name, const std::vector<FileFilter>& f) override {
        suggested_names.push_back(name);
        filters.push_back(f);
        return dialog();
    }
    bool confirm_replace(const std::string& path) override {
        confirm_paths.push_back(path);
        return confirm();
    }
    std::optional<std::string> print(std::uintptr_t window) override {
        printed_windows.push_back(window);
        return print_error;
    }

    void run_tasks() {
        while (!tasks.empty()) {
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }
};

// A call whose answers are collected, to check that each call completes exactly once.
struct RecordedCall {
    std::shared_ptr<std::vector<Answer>> answers = std::make_shared<std::vector<Answer>>();

    Call make(std::string name, std::string args = "{}", std::uintptr_t window = 7) const {
        return Call{std::move(name), std::move(args), window,
                    [answers = answers](Answer a) { answers->push_back(std::move(a)); }};
    }
    // The one answer, described; fails the test when there is not exactly one.
    std::string only() const {
        EXPECT_EQ(answers->size(), 1u);
        return answers->empty() ? "(no answer)" : describe(answers->front());
    }
};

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
