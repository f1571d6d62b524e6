/*
 * Splits a save path into its folder and cleaned file path, and builds random names in that folder
 * for the temporary file.
 */
#include "host/save_target.hpp"

#include <random>

#include "host/pdf_path.hpp"

namespace ovelo {

std::optional<SaveTarget> save_target(const std::string& path) {
    const auto name = file_name(path);
    if (!name) return std::nullopt;
    // name has to view path's own characters, so the pointer difference is its offset: 5 for
    // "docs/a.pdf", which gives the folder "docs/".
    const auto name_start = static_cast<std::size_t>(name->data() - path.data());
    std::string folder = path.substr(0, name_start);
    std::string file = folder + std::string(*name);
    return SaveTarget{std::move(folder), std::move(file)};
}

std::string temporary_path(const std::string& folder) {
    static constexpr char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string path = folder + ".ovelo-save-";
    for (int i = 0; i < 10; ++i) path += digits[random() % (sizeof digits - 1)];
    return path;
}

}  // namespace ovelo
