// Start-up: the PDF paths named on the command line, the configuration, the window shell, the loop.
#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "host/backend.hpp"
#include "host/commands.hpp"
#include "host/config.hpp"
#include "host/pending.hpp"

namespace {

// The configuration is a large record; it is built on its own thread with a roomy stack.
constexpr std::size_t k_config_stack_bytes = 8 * 1024 * 1024;
constexpr int k_config_failed_status = 101;

struct ConfigJob {
    std::optional<ovelo::Config> config;
    std::string failure;
};

void* build_config_job(void* data) {
    auto* job = static_cast<ConfigJob*>(data);
    try {
        job->config = ovelo::build_config();
    } catch (const std::exception& e) {
        job->failure = e.what();
    } catch (...) {
        job->failure = "unknown error";
    }
    return nullptr;
}

// Builds the configuration on its own thread and waits for it; false (with the reason printed) when the
// thread cannot be created.
bool run_config_thread(ConfigJob& job) {
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc == 0) {
        rc = pthread_attr_setstacksize(&attr, k_config_stack_bytes);
        pthread_t thread{};
        if (rc == 0) rc = pthread_create(&thread, &attr, build_config_job, &job);
        pthread_attr_destroy(&attr);
        if (rc == 0) pthread_join(thread, nullptr);
    }
    if (rc != 0) std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    return rc == 0;
}

}  // namespace

int main(int argc, char** argv) {
    auto pending = std::make_shared<ovelo::Pending>(ovelo::collect_pending(argc, argv));
    auto commands = std::make_shared<ovelo::Commands>(pending);

    ConfigJob job;
    if (!run_config_thread(job)) return 1;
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
    return outcome.app->run();
}
