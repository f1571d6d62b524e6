// Readable names for the cases of a parameterised test: ctest lists each case by its name, and GoogleTest's
// default prints the case's bytes.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace ovelo::test {

// "3_C_out_notes_txt": the case's position (names must be unique), then its text with every run of other
// characters than ASCII letters and digits as one "_", cut at 40 characters.
inline std::string case_name(std::size_t index, std::string_view text) {
    std::string name = std::to_string(index);
    bool gap = true;
    for (const char c : text) {
        if (name.size() >= 40) break;
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) {
            if (gap) name += '_';
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

}  // namespace ovelo::test
