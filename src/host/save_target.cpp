/*
 * Splits a save's path into folder and file, and makes and recognises the random names of
 * temporary files. Maker and recogniser read the same constants, which keeps them in agreement.
 */
#include "host/save_target.hpp"

#include <random>

#include "host/pdf_path.hpp"

namespace ovelo {
namespace {

constexpr std::string_view temporary_prefix = ".ovelo-save-";
constexpr char temporary_digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t temporary_random_length = 10;

}  // namespace

std::optional<SaveTarget> save_target(const std::string& path) {
    const auto name = file_name(path);
    if (!name) return std::nullopt;
    // The name is a view into path, so the pointer difference is its offset: 3 for "/a/b.pdf",
    // giving folder "/a/".
    const auto name_start = static_cast<std::size_t>(name->data() - path.data());
    std::string folder = path.substr(0, name_start);
    std::string file = folder + std::string(*name);
    return SaveTarget{std::move(folder), std::move(file)};
}

std::string temporary_path(const std::string& folder) {
    std::random_device random;
    std::string path = folder + std::string(temporary_prefix);
    // The minus one keeps the literal's closing NUL out of the 36 choices.
    for (std::size_t i = 0; i < temporary_random_length; ++i)
        path += temporary_digits[random() % (sizeof temporary_digits - 1)];
    return path;
}

bool is_temporary_name(std::string_view name) {
    return name.size() == temporary_prefix.size() + temporary_random_length && name.starts_with(temporary_prefix) &&
           name.find_first_not_of(temporary_digits, temporary_prefix.size()) == std::string_view::npos;
}

}  // namespace ovelo
