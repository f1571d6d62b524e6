/*
 * Checks how a command's JSON body is turned into string arguments, which error each bad body
 * gives, and how results are written as JSON. StringArgs gets the command's name, the body and the
 * keys in the command's order; its values are then read by their position in that list. A missing
 * or wrong argument makes the constructor throw an ArgumentError that names both key and command.
 * Most tests go through extract(), which turns either outcome into one text to compare.
 */
#include "host/json_args.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovelo {
namespace {

// The extracted values joined by "|", or the argument error's text.
std::string extract(std::string_view command, std::string json, std::initializer_list<std::string_view> keys) {
    try {
        // Works on this function's own copy of the body, which stays alive until the values have
        // been copied into the joined text.
        const StringArgs args(command, json, keys);
        std::string joined;
        for (std::size_t i = 0; i < keys.size(); ++i) joined += (i ? "|" : "") + std::string(args[i]);
        return joined;
    } catch (const ArgumentError& e) {
        return e.what();
    }
}

// Only the key named for it takes a reference to uploaded bytes, and only as an object of the one key "upload"
// holding a string; every other object is the map it was before.
TEST(StringArgs, OneKeyMayReferToAnUpload) {
    // The error expected whenever an object stands where a string must be, including an object
    // that comes close to being an upload reference.
    const auto map_error = [](const char* key) {
        return std::string("invalid args `") + key + "` for command `save_pdf`: invalid type: map, expected a string";
    };
    const std::pair<std::string, std::string> cases[] = {
        {R"({"data":{"upload":"7"},"name":"a"})", "upload 7|a"},
        {R"({"data":{"upload":"\u0037"},"name":"a"})", "upload 7|a"},
        {R"({"data":"QQ==","name":"a"})", "QQ==|a"},
        {R"({"data":{"upload":"7"},"name":{"upload":"8"}})", map_error("name")},
        {R"({"data":{"upload":7},"name":"a"})", map_error("data")},
        {R"({"data":{"upload":"7","upload":"8"},"name":"a"})", map_error("data")},
        {R"({"data":{"file":"7"},"name":"a"})", map_error("data")},
        {R"({"data":{"upload":"7","x":[1,{}]},"name":"a"})", map_error("data")},
        {R"({"data":{"upload":"7","x":[1,}},"name":"a"})",
         "invalid args `data` for command `save_pdf`: command save_pdf missing required key data"},
    };
    for (const auto& [json, expected] : cases) {
        std::string text = json;
        std::string got;
        try {
            // The last argument names the one key that may hold a reference; "name" is not it, so
            // a reference there is refused.
            const StringArgs args("save_pdf", text, {"data", "name"}, "data");
            // upload(0) is set only when the first key held a reference. The "upload " prefix
            // keeps a reference to 7 apart from the plain string "7".
            got = (args.upload(0) ? "upload " + std::string(*args.upload(0)) : std::string(args[0])) + "|" +
                  std::string(args[1]);
        } catch (const ArgumentError& e) {
            got = e.what();
        }
        EXPECT_EQ(got, expected) << json;
    }
    // Where no key is named for it, a reference is a map like any other.
    EXPECT_EQ(extract("save_pdf", R"({"data":{"upload":"7"},"name":"a"})", {"data", "name"}), map_error("data"));
}

// 18446744073709551615 is the largest unsigned 64-bit integer; one more is read as floating point.
// So is 1e3, though it is whole, and whole floating point values are shown with ".0".
TEST(StringArgs, WrongTypesAreDescribed) {
    const std::pair<const char*, const char*> cases[] = {
        {"5", "invalid type: integer `5`, expected a string"},
        {"-3", "invalid type: integer `-3`, expected a string"},
        {"18446744073709551615", "invalid type: integer `18446744073709551615`, expected a string"},
        {"18446744073709551616", "invalid type: floating point `18446744073709551616.0`, expected a string"},
        {"1.5", "invalid type: floating point `1.5`, expected a string"},
        {"1e3", "invalid type: floating point `1000.0`, expected a string"},
        {"-0.25", "invalid type: floating point `-0.25`, expected a string"},
        {"true", "invalid type: boolean `true`, expected a string"},
        {"false", "invalid type: boolean `false`, expected a string"},
        {"null", "invalid type: null, expected a string"},
        {"[1,2]", "invalid type: sequence, expected a string"},
        {"{\"a\":1}", "invalid type: map, expected a string"},
    };
    for (const auto& [value, reason] : cases)
        EXPECT_EQ(extract("read_pdf", std::string("{\"path\":") + value + "}", {"path"}),
                  std::string("invalid args `path` for command `read_pdf`: ") + reason)
            << value;
}

// Every body here gives the same error as an empty object, whether the key is absent, the body is
// not an object or the JSON is broken anywhere, even after a good value for path. Keys are matched
// by case, so "Path" does not count.
TEST(StringArgs, MissingKeysAndBodiesThatAreNotObjects) {
    const std::string missing =
        "invalid args `path` for command `read_pdf`: command read_pdf missing required key path";
    for (const char* body : {"{}", "{\"Path\":\"a.pdf\"}", "[]", "\"a.pdf\"", "null", "", "{\"path\":", "not json",
                             "{\"path\":\"a.pdf\"} trailing", "{\"path\":\"a.pdf\",}",
                             // Not JSON, though only in a value that is ignored or not a string.
                             "{\"path\":\"a.pdf\",\"x\":[{\"k\" 1}]}", "{\"path\":\"a.pdf\",\"x\":tru}",
                             "{\"path\":0060}", "{\"path\":1.}", "{\"path\":0\"x\"}", "{\"path\":name\"x\"}",
                             "{\"path\":[{\"k\" 1}]}", "{\"path\":{\"a\":01}}", "{\"path\":\"a.pdf\":1}}",
                             // A number beyond the reader's range is refused like one it cannot read.
                             "{\"path\":1e400}"})
        EXPECT_EQ(extract("read_pdf", body, {"path"}), missing) << body;
    // Ten to the power of 400, written out in digits. It is beyond the range of a double, about
    // 1.8e308, and is refused like 1e400 above.
    EXPECT_EQ(extract("read_pdf", "{\"path\":1" + std::string(400, '0') + "}", {"path"}), missing);
}

// The first key in the command's list that fails decides the error, whatever the order in the
// body: with name 5 and data null, data is reported although name comes first.
TEST(StringArgs, KeysAreCheckedInTheCommandsOrder) {
    const auto save = [](std::string json) { return extract("save_pdf", std::move(json), {"data", "name"}); };
    EXPECT_EQ(save("{}"), "invalid args `data` for command `save_pdf`: command save_pdf missing required key data");
    EXPECT_EQ(save("{\"name\":5,\"data\":null}"),
              "invalid args `data` for command `save_pdf`: invalid type: null, expected a string");
    EXPECT_EQ(save("{\"name\":5,\"data\":\"QQ==\"}"),
              "invalid args `name` for command `save_pdf`: invalid type: integer `5`, expected a string");
    EXPECT_EQ(save("{\"data\":\"QQ==\"}"),
              "invalid args `name` for command `save_pdf`: command save_pdf missing required key name");
    // A malformed value makes the body no JSON at all: every key is missing, and no reader's own text leaks.
    EXPECT_EQ(save("{\"data\":\"\",\"name\":name\"x\"}"),
              "invalid args `data` for command `save_pdf`: command save_pdf missing required key data");
    // Values come back in the order of the keys asked for, not in that of the body.
    EXPECT_EQ(save("{\"name\":\"a.pdf\",\"data\":\"QQ==\"}"), "QQ==|a.pdf");
}

TEST(StringArgs, ValuesAreUnescapedAndOtherKeysIgnored) {
    EXPECT_EQ(extract("read_pdf", R"({"x":[1,{"y":null}],"path":"d\u00e9j\u00e0 \"vu\".pdf","z":true})", {"path"}),
              "d\xC3\xA9j\xC3\xA0 \"vu\".pdf");
    EXPECT_EQ(extract("read_pdf", R"({"p\u0061th":"a.pdf"})", {"path"}), "a.pdf");
    // An empty string is a value, not a missing key.
    EXPECT_EQ(extract("read_pdf", R"( {"path" : ""} )", {"path"}), "");
    EXPECT_EQ(extract("read_pdf", "{\"path\" : \"a b.pdf\" \n\t, \"x\":1}", {"path"}), "a b.pdf");
    // A repeated key: the last one counts, as when the page's JSON.parse reads it.
    EXPECT_EQ(extract("read_pdf", R"({"path":5,"path":"b.pdf"})", {"path"}), "b.pdf");
}

TEST(StringArgs, LargeValueWithoutSparePadding) {
    // 3 MiB of text, so the value is far larger than any in the other tests.
    std::string data(3 << 20, 'A');
    std::string json = "{\"data\":\"" + data + "\",\"name\":\"n\"}";
    // Asks the string to give up its spare capacity, so the reader cannot count on extra bytes
    // behind the end of the body.
    json.shrink_to_fit();
    const StringArgs args("save_pdf", json, {"data", "name"});
    EXPECT_EQ(args[0], data);
    EXPECT_EQ(args[1], "n");
}

TEST(JsonResults, StringsAndLists) {
    EXPECT_EQ(json_string("old.pdf"), "\"old.pdf\"");
    EXPECT_EQ(json_string("a\"b\\.pdf"), "\"a\\\"b\\\\.pdf\"");
    // A byte that is not UTF-8 becomes U+FFFD, so a file name in any encoding still gives valid
    // JSON.
    EXPECT_EQ(json_string("\xFF.pdf"), "\"\xEF\xBF\xBD.pdf\"");
    EXPECT_EQ(json_string_list({}), "[]");
    // The list keeps its order and its duplicates, and names that differ only in case stay as they
    // are.
    EXPECT_EQ(json_string_list({"a.pdf", "B.PDF", "a.pdf"}), "[\"a.pdf\",\"B.PDF\",\"a.pdf\"]");
}

}  // namespace
}  // namespace ovelo
