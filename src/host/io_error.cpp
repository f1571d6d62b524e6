/*
 * Trims the system's message and adds the code; if nothing is left, code 7 reads "Unknown error 7
 * (os error 7)".
 */
#include "host/io_error.hpp"

#include "host/system_message.hpp"

namespace ovelo {

std::string io_error_text(int code) {
    std::string message = system_message(code);
    while (!message.empty() &&
           (message.back() == ' ' || message.back() == '\n' || message.back() == '\r' || message.back() == '\t'))
        message.pop_back();
    if (message.empty()) message = "Unknown error " + std::to_string(code);
    return message + " (os error " + std::to_string(code) + ")";
}

}  // namespace ovelo
