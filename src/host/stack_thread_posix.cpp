/*
 * Starts a pthread with the requested stack size, lends it the caller's job and joins it before
 * returning.
 */
#include <pthread.h>

#include <cstring>

#include "host/stack_thread.hpp"

namespace ovelo {
namespace {

void* run_job(void* job) {
    (*static_cast<const std::function<void()>*>(job))();
    return nullptr;
}

}  // namespace

std::optional<std::string> run_on_stack_thread(std::size_t stack_bytes, const std::function<void()>& job) {
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc == 0) {
        rc = pthread_attr_setstacksize(&attr, stack_bytes);
        pthread_t thread{};
        // pthread calls return their error code, so rc carries the first failure to strerror. The
        // thread only borrows job, which the join below keeps valid until it ends.
        if (rc == 0) rc = pthread_create(&thread, &attr, run_job, const_cast<std::function<void()>*>(&job));
        pthread_attr_destroy(&attr);
        if (rc == 0) pthread_join(thread, nullptr);
    }
    if (rc != 0) return std::string(std::strerror(rc));
    return std::nullopt;
}

}  // namespace ovelo
