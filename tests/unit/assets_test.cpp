/*
 * Checks that the host's embedded asset table and the page directory at OVELO_WWW_DIR hold the
 * same files, and that requests find the right one. Two helpers bring both sides to std::string:
 * www_file reads a file from disk, text_of copies a decoded buffer. The AssetBytes tests walk
 * k_asset_table and call asset_bytes with exact keys, covering contents, key set, size and
 * concurrent decoding. The ResolveRequest cases go one layer up, where a URI is reduced to such a
 * key and a miss is answered with the page instead of an error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/asset_table.hpp"
#include "host/assets.hpp"
#include "param_names.hpp"

namespace ovelo {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps Windows from translating line ends, which would break the byte-for-byte
// comparisons. A file that can't be opened fails the test without ending it, and the caller goes
// on with an empty string.
std::string www_file(const std::string& name) {
    std::ifstream in(fs::path(OVELO_WWW_DIR) / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The size is passed along because fonts and wasm hold NUL bytes, at which a plain C string would
// end.
std::string text_of(const ByteBuffer& buffer) {
    return {reinterpret_cast<const char*>(buffer.data.get()), buffer.size};
}

// Names without the leading slash that the table's keys carry: a test puts "/" in front to look
// one up and cuts it off a key to compare.
const std::vector<std::string> k_page_files = {"index.html",        "pdf.min.js",        "pdf.worker.min.js",
                                               "manrope-500.woff2", "manrope-700.woff2", "manrope-800.woff2"};

TEST(AssetBytes, EveryPageFileDecodesToItsFileByteForByte) {
    for (const auto& name : k_page_files) {
        // The assertion below must end the test when the lookup finds nothing, as the line after
        // it dereferences the result.
        const auto bytes = asset_bytes("/" + name);
        ASSERT_TRUE(bytes) << name;
        EXPECT_EQ(text_of(*bytes), www_file(name)) << name;
    }
}

// The page script's source map lies beside the staged page for a browser's tools and is never embedded.
TEST(AssetBytes, TableHoldsExactlyTheFilesOfThePageDirectory) {
    std::set<std::string> on_disk;
    for (const auto& entry : fs::recursive_directory_iterator(OVELO_WWW_DIR)) {
        if (entry.is_regular_file() && entry.path().extension() != ".map") {
            // generic_string writes forward slashes on Windows too, so a file in a folder becomes
            // "/cmaps/UniJIS-UCS2-H.bcmap", the form in which the keys are stored.
            on_disk.insert("/" + entry.path().lexically_relative(OVELO_WWW_DIR).generic_string());
        }
    }
    std::set<std::string> in_table;
    for (const auto& entry : k_asset_table.slots) in_table.insert(std::string(entry.key));
    EXPECT_EQ(in_table, on_disk);
    // The set swallows a repeated key, so the comparison above can't notice one; only the count of
    // slots shows it.
    EXPECT_EQ(in_table.size(), k_asset_table.slots.size()) << "a key is stored twice";
}

// The library's CMaps and font data are small, already dense files that shrink far less; the page files
// themselves must stay as small as they are.
TEST(AssetBytes, PageFilesStoredCompressedToWellUnderAThirdOfThePlainSize) {
    std::size_t plain = 0, compressed = 0;
    for (const auto& entry : k_asset_table.slots) {
        // substr(1) drops the slash and needs a key of at least one character, since it throws on
        // an empty one.
        if (std::find(k_page_files.begin(), k_page_files.end(), entry.key.substr(1)) == k_page_files.end()) continue;
        plain += entry.plain_size;
        compressed += entry.compressed_size;
    }
    // With no page file matched both sums stay 0; stopping here tells that apart from poor
    // compression.
    ASSERT_GT(plain, 0u);
    // The bound holds for the sum, not for each file. Of 900 plain bytes, 299 compressed pass (897
    // < 900) and 300 do not.
    EXPECT_LT(compressed * 3, plain);
}

// Every entry, the CMaps and standard font data in their folders included, is its staged file.
TEST(AssetBytes, EveryEntryDecodesToItsStagedFile) {
    for (const auto& entry : k_asset_table.slots) {
        const auto bytes = asset_bytes(entry.key);
        ASSERT_TRUE(bytes) << entry.key;
        // Compared inside EXPECT_TRUE so that a mismatch prints the key and not two whole binary
        // files.
        EXPECT_TRUE(text_of(*bytes) == www_file(std::string(entry.key.substr(1)))) << entry.key;
    }
}

// The lookup itself neither folds case, trims, adds a slash nor merges two. Even "" and "/" find
// nothing here; that they mean the page is a rule of resolve_request, tested below.
TEST(AssetBytes, KeysAreExactAndCaseSensitive) {
    for (const char* key : {"/INDEX.HTML", "/Index.html", "/pdf.min.JS", "index.html", "/index.html ", "//index.html",
                            "/index.htm", "", "/"}) {
        EXPECT_FALSE(asset_bytes(key)) << '"' << key << '"';
    }
}

TEST(AssetBytes, ConcurrentDecodesEachGetTheWholeFile) {
    const std::string expected = www_file("pdf.worker.min.js");
    // Sized before the first thread starts, so the elements stay in place and each thread writes
    // its own without a lock.
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&result] {
            // A decode that yields nothing leaves the string empty, which the comparison at the
            // end reports.
            if (auto bytes = asset_bytes("/pdf.worker.min.js")) result = text_of(*bytes);
        });
    }
    // Joining first makes the threads' writes visible here; reading a result earlier would be a
    // data race.
    for (auto& t : threads) t.join();
    for (const auto& result : results) EXPECT_TRUE(result == expected);
}

struct RequestCase {
    const char* request;
    const char* file;  // in www/
    const char* content_type;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be shown as
// the struct's raw bytes, which are only pointers.
void PrintTo(const RequestCase& c, std::ostream* out) { *out << testing::PrintToString(std::string(c.request)); }

// GoogleTest wants names that are unique in the suite and free of slashes and percent signs, so
// the index goes in along with the request.
std::string request_case_name(const testing::TestParamInfo<RequestCase>& info) {
    return test::case_name(info.index, info.param.request);
}

class ResolveRequest : public testing::TestWithParam<RequestCase> {};

TEST_P(ResolveRequest, AnswersWithTheFileAndItsType) {
    const RequestCase& c = GetParam();
    const AssetResponse response = resolve_request(c.request);
    EXPECT_EQ(response.content_type, c.content_type);
    // A miss counts as the page too: "/nothing" expects text/html and so must carry the link,
    // while "/pdf.min.js" must have an empty one.
    EXPECT_TRUE(text_of(response.body) == www_file(c.file)) << "body is not " << c.file;
    // The page's answer, and it alone, asks for the fonts ahead of need.
    EXPECT_EQ(response.link, std::string(c.content_type) == "text/html" ? page_preload_link() : "");
}

// Browsers fetch fonts in CORS mode, so a preload without crossorigin would not be reused and the
// font would load twice. The comparison also fixes the order of the entries.
TEST(PagePreloadLink, NamesEachFontOnceInTheModeItsStyleSheetFetchesIt) {
    EXPECT_EQ(page_preload_link(),
              "</manrope-500.woff2>; rel=preload; as=font; type=\"font/woff2\"; crossorigin, "
              "</manrope-700.woff2>; rel=preload; as=font; type=\"font/woff2\"; crossorigin, "
              "</manrope-800.woff2>; rel=preload; as=font; type=\"font/woff2\"; crossorigin");
}

// Query and fragment are cut before percent-decoding: "/pdf.min.js%3Fx" keeps its encoded question
// mark, decodes to "/pdf.min.js?x" and matches no key. Decoding happens once and the result is
// looked up as it is, so "/%2Fpdf.min.js" becomes "//pdf.min.js" and misses, while
// "/standard_fonts%2FFoxitDingbats.pfb" gains its folder separator and hits. Dot segments are not
// resolved, so "/cmaps/../pdf.min.js" is no key either.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveRequest,
    testing::Values(
        // The page, by every name that means it.
        RequestCase{"/index.html", "index.html", "text/html"}, RequestCase{"/", "index.html", "text/html"},
        RequestCase{"", "index.html", "text/html"}, RequestCase{"index.html", "index.html", "text/html"},
        // Scripts and fonts.
        RequestCase{"/pdf.min.js", "pdf.min.js", "text/javascript"},
        RequestCase{"/pdf.worker.min.js", "pdf.worker.min.js", "text/javascript"},
        RequestCase{"/manrope-500.woff2", "manrope-500.woff2", "application/font-woff"},
        RequestCase{"/manrope-700.woff2", "manrope-700.woff2", "application/font-woff"},
        RequestCase{"/manrope-800.woff2", "manrope-800.woff2", "application/font-woff"},
        // Full URIs of the page origin, as the web view sends them.
        RequestCase{"ovelo://localhost/pdf.min.js", "pdf.min.js", "text/javascript"},
        RequestCase{"ovelo://localhost/", "index.html", "text/html"},
        RequestCase{"ovelo://localhost", "index.html", "text/html"},
        RequestCase{"ovelo://localhost/manrope-800.woff2?v=1", "manrope-800.woff2", "application/font-woff"},
        // Query and fragment are ignored.
        RequestCase{"/?x=1", "index.html", "text/html"}, RequestCase{"/index.html#top", "index.html", "text/html"},
        RequestCase{"/index.html?a=b#c", "index.html", "text/html"},
        RequestCase{"/pdf.min.js#?x", "pdf.min.js", "text/javascript"},
        RequestCase{"ovelo://localhost/?next=/pdf.min.js", "index.html", "text/html"},
        RequestCase{"/index.html?u=ovelo://localhost/pdf.min.js", "index.html", "text/html"},
        // Percent-encoding is decoded before the lookup.
        RequestCase{"/index%2Ehtml", "index.html", "text/html"},
        RequestCase{"/pdf%2eworker%2emin%2ejs", "pdf.worker.min.js", "text/javascript"},
        RequestCase{"ovelo://localhost/%6Danrope-700.woff2", "manrope-700.woff2", "application/font-woff"},
        // The library's CMaps and standard font data, each in its own folder.
        RequestCase{"/cmaps/UniJIS-UCS2-H.bcmap", "cmaps/UniJIS-UCS2-H.bcmap", "application/octet-stream"},
        RequestCase{"ovelo://localhost/cmaps/Adobe-GB1-UCS2.bcmap?x#y", "cmaps/Adobe-GB1-UCS2.bcmap",
                    "application/octet-stream"},
        RequestCase{"/standard_fonts/FoxitSymbol.pfb", "standard_fonts/FoxitSymbol.pfb", "application/octet-stream"},
        RequestCase{"/standard_fonts/LiberationSans-Regular.ttf", "standard_fonts/LiberationSans-Regular.ttf",
                    "application/octet-stream"},
        RequestCase{"/standard_fonts%2FFoxitDingbats.pfb", "standard_fonts/FoxitDingbats.pfb",
                    "application/octet-stream"},
        // Its wasm decoders, served as wasm, and its colour profiles.
        RequestCase{"/wasm/openjpeg.wasm", "wasm/openjpeg.wasm", "application/wasm"},
        RequestCase{"ovelo://localhost/wasm/jbig2.wasm?x", "wasm/jbig2.wasm", "application/wasm"},
        RequestCase{"/wasm/qcms_bg.wasm", "wasm/qcms_bg.wasm", "application/wasm"},
        RequestCase{"/wasm/openjpeg_nowasm_fallback.js", "wasm/openjpeg_nowasm_fallback.js", "text/javascript"},
        RequestCase{"/iccs/CGATS001Compat-v2-micro.icc", "iccs/CGATS001Compat-v2-micro.icc",
                    "application/octet-stream"},
        // The script engine is left out: the page runs no document's scripts.
        RequestCase{"/wasm/quickjs-eval.wasm", "index.html", "text/html"},
        // Anything else gets the page as HTML.
        RequestCase{"/nothing", "index.html", "text/html"}, RequestCase{"/nothing.js", "index.html", "text/html"},
        RequestCase{"/INDEX.HTML", "index.html", "text/html"}, RequestCase{"/Pdf.min.js", "index.html", "text/html"},
        RequestCase{"/pdf.min.js%3Fx", "index.html", "text/html"},
        RequestCase{"/%2Fpdf.min.js", "index.html", "text/html"},
        RequestCase{"//pdf.min.js", "index.html", "text/html"},
        RequestCase{"//localhost/manrope-800.woff2#f", "index.html", "text/html"},
        RequestCase{"/../www/pdf.min.js", "index.html", "text/html"},
        RequestCase{"/pdf.min.js%00", "index.html", "text/html"},
        RequestCase{"ovelo://localhost/nothing.woff2", "index.html", "text/html"},
        // A folder is no entry, nor is a folder's file under another name or without its folder.
        RequestCase{"/cmaps", "index.html", "text/html"}, RequestCase{"/cmaps/", "index.html", "text/html"},
        RequestCase{"/standard_fonts/", "index.html", "text/html"},
        RequestCase{"/UniJIS-UCS2-H.bcmap", "index.html", "text/html"},
        RequestCase{"/CMaps/UniJIS-UCS2-H.bcmap", "index.html", "text/html"},
        RequestCase{"/cmaps//UniJIS-UCS2-H.bcmap", "index.html", "text/html"},
        RequestCase{"/cmaps/../pdf.min.js", "index.html", "text/html"}),
    request_case_name);

}  // namespace
}  // namespace ovelo
