// Start-up: the PDF paths named on the command line and their names, the configuration, the window shell, the
// loop.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "host/backend.hpp"
#include "host/command_line.hpp"
#include "host/commands.hpp"
#include "host/config.hpp"
#include "host/pending.hpp"
#include "host/stack_thread.hpp"

namespace {

// The configuration is a large record; it is built on its own thread with a roomy stack.
constexpr std::size_t k_config_stack_bytes = 8 * 1024 * 1024;
constexpr int k_config_failed_status = 101;

struct ConfigJob {
    std::optional<ovelo::Config> config;
    std::string failure;
};

// Builds the configuration, keeping a failure's description for the notice.
void build_config_job(ConfigJob& job) {
    try {
        job.config = ovelo::build_config();
    } catch (const std::exception& e) {
        job.failure = e.what();
    } catch (...) {
        job.failure = "unknown error";
    }
}

}  // namespace

int main(int argc, char** argv) {
    auto files = ovelo::collect_pending(ovelo::command_line_arguments(argc, argv));
    ovelo::keep_argument_names(std::move(files.names));
    auto pending = std::make_shared<ovelo::Pending>(std::move(files.list));
    auto commands = std::make_shared<ovelo::Commands>(pending);

    ConfigJob job;
    if (const auto failure = ovelo::run_on_stack_thread(k_config_stack_bytes, [&job] { build_config_job(job); })) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", failure->c_str());
        return 1;
    }
    if (!job.config) {
        std::fprintf(stderr, "the generated application configuration failed during its creation: %s\n",
                     job.failure.c_str());
        return k_config_failed_status;
    }

    auto outcome = ovelo::build_app(std::move(*job.config), [commands](ovelo::Call& call, ovelo::Shell& shell) {
        commands->dispatch(call, shell);
    });
    if (!outcome.app) {
        std::fprintf(stderr, "error while building Ovelo: %s\n", outcome.error.c_str());
        return 1;
    }
    if (const auto failure = outcome.app->run()) {
        std::fprintf(stderr, "error while building Ovelo: %s\n", failure->c_str());
        return 1;
    }
    commands->wait_for_saves();
    return 0;
}
