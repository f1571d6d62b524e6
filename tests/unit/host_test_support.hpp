// Helpers for the host's unit tests: a scratch folder, small file helpers and a recording fake shell. Paths
// are UTF-8 text on every platform, as the host's own are.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/shell.hpp"

namespace ovelo::test {

// A UTF-8 path as the standard library's path type, so non-ASCII names work on Windows too.
inline std::filesystem::path fs_path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// A scratch folder others (the unprivileged user) may enter, removed with everything in it.
class TempDir {
public:
    TempDir() {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::random_device random;
        std::filesystem::path candidate;
        do {
            candidate = base / ("ovelo-host-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(candidate));
        std::filesystem::permissions(candidate, std::filesystem::perms(0755));
        path_ = utf8_text(candidate);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(fs_path(path_), ignored);
    }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
    const std::string& path() const { return path_; }

    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(fs_path(path_)))
            names.insert(utf8_text(entry.path().filename()));
        return names;
    }

private:
    std::string path_;
};

inline void write_file(const std::string& path, std::string_view content) {
    std::ofstream(fs_path(path), std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(fs_path(path), std::ios::binary);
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
    PrintDone print_done;  // the print under way
    std::vector<std::pair<std::uintptr_t, std::optional<std::string>>> followed;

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
    // A print the test ends with end_print(); one that cannot be handed over ends at once with print_error.
    void print(std::uintptr_t window, PrintDone done) override {
        printed_windows.push_back(window);
        if (print_error)
            done(print_error);
        else
            print_done = std::move(done);
    }
    void end_print(std::optional<std::string> error = std::nullopt) { std::exchange(print_done, nullptr)(error); }
    void follow_file(std::uintptr_t window, std::optional<std::string> path) override {
        followed.emplace_back(window, std::move(path));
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

    Call make(std::string name, std::string args = "{}", std::uintptr_t window = 7,
              UploadTaker take_upload = {}) const {
        return Call{std::move(name), std::move(args), window,
                    [answers = answers](Answer a) { answers->push_back(std::move(a)); }, std::move(take_upload)};
    }
    // The one answer, described; fails the test when there is not exactly one.
    std::string only() const {
        EXPECT_EQ(answers->size(), 1u);
        return answers->empty() ? "(no answer)" : describe(answers->front());
    }
};

}  // namespace ovelo::test
