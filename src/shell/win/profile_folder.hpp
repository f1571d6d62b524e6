// The program's profile: the application identifier's folder in the user's local application data, where
// the web view keeps its data and the program its log.
#pragma once

#include <string>

namespace ovelo::win {

// Throws std::runtime_error when the local application data folder cannot be found.
std::wstring profile_folder(const std::string& identifier);

}  // namespace ovelo::win
