#include "host/io_error.hpp"

#include <clocale>
#include <cstring>
#include <locale.h>

namespace ovelo {
namespace {

// The "C" locale object, made once; strerror_l with it gives the same text whatever the user's locale.
locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

std::string io_error_text(int error_number) {
    std::string message;
    if (const locale_t locale = c_locale()) {
        message = strerror_l(error_number, locale);
    } else {
        message = "Unknown error " + std::to_string(error_number);
    }
    while (!message.empty() && (message.back() == ' ' || message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '\t'))
        message.pop_back();
    return message + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace ovelo
