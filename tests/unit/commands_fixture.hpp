// The command tests' fixture: a dispatcher with three pending files, a fake shell, and helpers that run one
// call to its answer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/commands.hpp"
#include "host_test_support.hpp"

namespace ovelo::test {

class CommandsTest : public testing::Test {
protected:
    std::shared_ptr<Pending> pending = std::make_shared<Pending>(std::vector<std::string>{"a.pdf", "b.PDF", "a.pdf"});
    Commands commands{pending};
    FakeShell shell;

    // Dispatches one call, runs any pool task, and returns the one answer.
    std::string run(std::string name, std::string args = "{}") {
        RecordedCall recorded;
        Call call = recorded.make(std::move(name), std::move(args));
        commands.dispatch(call, shell);
        shell.run_tasks();
        return recorded.only();
    }
    std::string read(const std::string& path) { return run("read_pdf", "{\"path\":" + json_quote(path) + "}"); }
    std::string save(std::string_view data, std::string_view name = "doc.pdf") {
        return run("save_pdf", "{\"data\":" + json_quote(data) + ",\"name\":" + json_quote(name) + "}");
    }
    void choose(const std::string& path) {
        shell.dialog = [path] { return DialogChoice{DialogChoice::Kind::Path, path}; };
    }

    static std::string json_quote(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }
};

}  // namespace ovelo::test
