#include <clocale>
#include <cstring>
#include <locale.h>

#include "host/system_message.hpp"

namespace ovelo {
namespace {

// The "C" locale object, made once; strerror_l with it gives the same text whatever the user's locale.
locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

std::string system_message(int code) {
    const locale_t locale = c_locale();
    return locale ? strerror_l(code, locale) : std::string();
}

}  // namespace ovelo
