// Times the stages of a save of N MB: reading the JSON arguments, decoding the base64 text, writing the file.
// Usage: bench_save FOLDER [MB ...]   (default 10 100 400). Prints one line per size and stage, the best of
// three rounds (the first round also pays for fresh memory and page cache, which the machine decides).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>
#include <memory>

#include "host/base64.hpp"
#include "host/file_write.hpp"
#include "host/json_args.hpp"

namespace {

// Standard base64 with padding. Full groups of three bytes become four symbols in the loop, and a
// rest of one or two bytes becomes a last group ending in "==" or "=".
std::string encode(const std::vector<std::uint8_t>& bytes) {
    static constexpr char symbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // The length is rounded up to whole groups: 10 bytes give 12 / 3 * 4 = 16 characters, so
    // appending never reallocates.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Bytes 77, 97, 110 give v = 0x4D616E, whose six-bit parts 19, 22, 5, 46 read "TWFu". v
        // has at most 24 bits, so v >> 18 needs no mask.
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += {symbols[v >> 18], symbols[(v >> 12) & 63], symbols[(v >> 6) & 63], symbols[v & 63]};
    }
    // A single byte 77 gives the indexes 19 and 16, so the text is "TQ==".
    if (bytes.size() - i == 1) text += {symbols[bytes[i] >> 2], symbols[(bytes[i] & 3) << 4], '=', '='};
    if (bytes.size() - i == 2)
        text += {symbols[bytes[i] >> 2], symbols[((bytes[i] & 3) << 4) | (bytes[i + 1] >> 4)],
                 symbols[(bytes[i + 1] & 15) << 2], '='};
    return text;
}

// The steady clock does not jump when the system time is adjusted, so a difference is a true
// duration.
template <typename F>
double seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// MB is decimal here, as in the sizes main allocates: 10000000 bytes in 0.02 s print as 20.0 ms
// and 500 MB/s.
void report(const char* stage, std::size_t mb, double s, std::size_t bytes) {
    std::printf("%-7s %4zu MB  %8.1f ms  %8.0f MB/s\n", stage, mb, s * 1000, bytes / 1e6 / s);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_save FOLDER [MB ...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::size_t> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {10, 100, 400};

    // The fixed seed makes runs with the same size list use the same bytes. The generator runs on
    // from size to size, so a size's content also depends on those before it.
    std::mt19937_64 random(1);
    for (const std::size_t mb : sizes) {
        std::vector<std::uint8_t> bytes(mb * 1000000);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        const std::string text = encode(bytes);
        std::string json = "{\"data\":\"" + text + "\",\"name\":\"bench.pdf\"}";

        const std::string path = folder + "/bench-" + std::to_string(mb) + ".pdf";
        // Starting values in seconds, far above a real round, so the first measurement replaces
        // them.
        double parse = 1e9, decode = 1e9, write = 1e9;
        for (int round = 0; round < 3; ++round) {
            // Both are declared outside the timed lambda because the decode stage reads data after
            // that lambda has returned, and args must still be alive then.
            std::string_view data;
            std::unique_ptr<ovelo::StringArgs> args;
            parse = std::min(parse, seconds([&] {
                                 args = std::make_unique<ovelo::StringArgs>(
                                     "save_pdf", json, std::initializer_list<std::string_view>{"data", "name"});
                                 data = (*args)[0];
                             }));
            ovelo::ByteBuffer decoded;
            decode = std::min(decode, seconds([&] { decoded = ovelo::decode_base64(data); }));
            write = std::min(write, seconds([&] { ovelo::replace_file(path, decoded); }));
            // The comparison stands outside the timed calls and looks at the decoded buffer, not
            // at the file on disk.
            if (decoded.size != bytes.size() || !std::equal(bytes.begin(), bytes.end(), decoded.data.get())) {
                std::fprintf(stderr, "round trip failed at %zu MB\n", mb);
                return 1;
            }
        }
        // Each rate is based on the stage's own amount of data: for 10 MB, decode counts the
        // 13333336 base64 characters and write the 10000000 raw bytes.
        report("parse", mb, parse, json.size());
        report("decode", mb, decode, text.size());
        report("write", mb, write, bytes.size());
    }
    return 0;
}
