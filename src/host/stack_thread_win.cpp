#include <process.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "host/stack_thread.hpp"

namespace ovelo {
namespace {

unsigned __stdcall run_job(void* job) {
    (*static_cast<const std::function<void()>*>(job))();
    return 0;
}

}  // namespace

std::optional<std::string> run_on_stack_thread(std::size_t stack_bytes, const std::function<void()>& job) {
    // The size is the stack's reservation, as a POSIX stack size is; pages are committed as the stack grows.
    // _beginthreadex rather than CreateThread, so the C runtime sets the thread up for the job.
    if (stack_bytes > UINT_MAX) return std::string(std::strerror(EINVAL));
    const std::uintptr_t thread =
        _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), run_job, const_cast<std::function<void()>*>(&job),
                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == 0) return std::string(std::strerror(errno));
    const HANDLE handle = reinterpret_cast<HANDLE>(thread);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
    return std::nullopt;
}

}  // namespace ovelo
