// Hands an address to the system's default handler for it (the browser for web links, the mail program
// for mailto:). Only the schemes the navigation rules allow outside are ever handed over.
#pragma once

#include <string_view>

namespace ovelo::win {

void open_outside(std::string_view uri);

}  // namespace ovelo::win
