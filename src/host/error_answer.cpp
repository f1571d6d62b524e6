/*
 * Rethrows the captured exception so that the catch order can sort it: std::bad_alloc comes before
 * its base std::exception, whose branch would otherwise take it.
 */
#include "host/error_answer.hpp"

#include <new>
#include <string>

#include "host/io_error.hpp"

namespace ovelo {

ErrorResult error_answer(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return ErrorResult{std::string(out_of_memory_text)};
    } catch (const std::exception& e) {
        return ErrorResult{e.what()};
    } catch (...) {
        return ErrorResult{"unexpected failure"};
    }
}

}  // namespace ovelo
