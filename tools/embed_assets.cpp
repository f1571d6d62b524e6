// Build step: embed_assets <www-dir> <out.cpp> <file>...
// Compresses every page file with brotli and writes a C++ source holding the compressed bytes as string
// literals (they compile in a fraction of the time a byte array takes) and a minimal perfect-hash table
// over the keys. The same inputs always give the same output.

#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numeric>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../src/host/asset_table.hpp"

namespace fs = std::filesystem;

namespace {

struct PageFile {
    std::string key;
    std::string compressed;
    std::size_t plain_size = 0;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "/" + the path relative to the page directory, "/" between components.
std::string key_of(const fs::path& www, const fs::path& file) {
    const fs::path relative =
        fs::absolute(file).lexically_normal().lexically_relative(fs::absolute(www).lexically_normal());
    const std::string text = relative.generic_string();
    if (relative.empty() || text == "." || *relative.begin() == "..") {
        throw std::runtime_error(file.string() + " is not inside " + www.string());
    }
    return "/" + text;
}

std::string compress(const std::string& plain) {
    std::string out(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
    std::size_t size = out.size();
    if (size == 0 || !BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                                            plain.size(), reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                                            reinterpret_cast<std::uint8_t*>(out.data()))) {
        throw std::runtime_error("brotli compression failed");
    }
    out.resize(size);
    return out;
}

struct PerfectHash {
    std::uint64_t seed = 0;
    std::vector<std::uint32_t> displacements;
    std::vector<std::size_t> slot_of_file;
};

// Hash and displace: buckets are placed largest first; each gets the smallest displacement that moves all
// its keys into free slots. A seed under which that is impossible is replaced by the next one.
std::optional<PerfectHash> try_seed(const std::vector<PageFile>& files, std::uint64_t seed) {
    const std::size_t n = files.size();
    std::vector<std::uint64_t> hashes(n);
    std::vector<std::vector<std::size_t>> buckets(n);
    for (std::size_t i = 0; i < n; ++i) {
        hashes[i] = ovelo::asset_key_hash(seed, files[i].key);
        buckets[ovelo::asset_bucket(hashes[i], n)].push_back(i);
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

    PerfectHash result{seed, std::vector<std::uint32_t>(n, 0), std::vector<std::size_t>(n)};
    std::vector<bool> taken(n, false);
    for (std::size_t b : order) {
        if (buckets[b].empty()) break;
        bool placed = false;
        for (std::uint32_t d = 0; d < n && !placed; ++d) {
            std::vector<std::size_t> slots;
            for (std::size_t i : buckets[b]) {
                const std::size_t s = ovelo::asset_slot(hashes[i], d, n);
                if (taken[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) break;
                slots.push_back(s);
            }
            if (slots.size() != buckets[b].size()) continue;
            for (std::size_t k = 0; k < slots.size(); ++k) {
                taken[slots[k]] = true;
                result.slot_of_file[buckets[b][k]] = slots[k];
            }
            result.displacements[b] = d;
            placed = true;
        }
        if (!placed) return std::nullopt;
    }
    return result;
}

PerfectHash find_perfect_hash(const std::vector<PageFile>& files) {
    for (std::uint64_t seed = 0; seed < 1'000'000; ++seed) {
        if (auto found = try_seed(files, seed)) return *found;
    }
    throw std::runtime_error("no perfect hash found for the page files");
}

// The bytes as adjacent string literals: printable ASCII as itself, everything else as a three-digit
// octal escape (never longer, so a following digit cannot join it). "?" is escaped too, so no "??x" in
// the data reads as a trigraph.
void write_literal(std::ostream& out, const std::string& bytes) {
    constexpr std::size_t line_width = 100;
    out << "    \"";
    std::size_t width = 0;
    for (unsigned char c : bytes) {
        char piece[5];
        if (c == '"' || c == '\\' || c == '?') {
            std::snprintf(piece, sizeof piece, "\\%c", c);
        } else if (c >= 0x20 && c < 0x7f) {
            std::snprintf(piece, sizeof piece, "%c", c);
        } else {
            std::snprintf(piece, sizeof piece, "\\%03o", c);
        }
        out << piece;
        width += std::char_traits<char>::length(piece);
        if (width >= line_width) {
            out << "\"\n    \"";
            width = 0;
        }
    }
    out << "\"";
}

std::string generate(const std::vector<PageFile>& files, const PerfectHash& hash) {
    std::ostringstream out;
    out << "// Generated by embed_assets from the page directory. Do not edit.\n"
           "#include \"host/asset_table.hpp\"\n\n"
           "namespace ovelo {\nnamespace {\n\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        out << "// " << files[i].key << ": " << files[i].plain_size << " bytes, " << files[i].compressed.size()
            << " compressed\n"
            << "constexpr char k_file_" << i << "[] =\n";
        write_literal(out, files[i].compressed);
        out << ";\n\n";
    }
    out << "constexpr std::uint32_t k_displacements[] = {";
    for (std::size_t b = 0; b < hash.displacements.size(); ++b) out << (b ? ", " : "") << hash.displacements[b];
    out << "};\n\n// In slot order.\nconstexpr AssetEntry k_slots[] = {\n";
    std::vector<std::size_t> file_in_slot(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) file_in_slot[hash.slot_of_file[i]] = i;
    for (std::size_t i : file_in_slot) {
        out << "    {\"" << files[i].key << "\", k_file_" << i << ", " << files[i].compressed.size() << ", "
            << files[i].plain_size << "},\n";
    }
    out << "};\n\n}  // namespace\n\n"
        << "constinit const AssetTable k_asset_table{" << hash.seed << "ULL, k_displacements, k_slots};\n\n"
        << "}  // namespace ovelo\n";
    return out.str();
}

// Keys go into a C++ string literal verbatim, so only plain printable ASCII without quotes or backslashes.
void check_key(const std::string& key) {
    for (unsigned char c : key) {
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            throw std::runtime_error("unsupported character in page file name " + key);
        }
    }
}

void write_atomically(const fs::path& path, const std::string& text) {
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: embed_assets <www-dir> <out.cpp> <file>...\n";
        return 2;
    }
    try {
        const fs::path www = argv[1];
        std::vector<PageFile> files;
        for (int i = 3; i < argc; ++i) {
            PageFile file;
            file.key = key_of(www, argv[i]);
            check_key(file.key);
            const std::string plain = read_file(argv[i]);
            file.plain_size = plain.size();
            file.compressed = compress(plain);
            files.push_back(std::move(file));
        }
        std::vector<std::string> keys;
        for (const auto& f : files) keys.push_back(f.key);
        std::sort(keys.begin(), keys.end());
        if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) {
            throw std::runtime_error("a page file is listed twice");
        }
        write_atomically(argv[2], generate(files, find_perfect_hash(files)));
    } catch (const std::exception& e) {
        std::cerr << "embed_assets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
