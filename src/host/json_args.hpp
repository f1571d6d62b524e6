// Strict extraction of a command's string arguments from the JSON text of its call.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ovelo {

// "invalid args `KEY` for command `CMD`: REASON"
class ArgumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StringArgs {
public:
    // Reads keys, in the given order, from the object in json; throws ArgumentError for the first one that is
    // missing or not a string. A body that is not a JSON object counts as missing every key. Other keys are
    // ignored; of repeated keys the last counts. json may gain spare capacity (the parser needs padding);
    // handing over a string that already has it avoids a copy. The key or_upload, when named, may instead
    // hold a reference to uploaded bytes, {"upload": "ID"}; any other object there is refused as before.
    StringArgs(std::string_view command, std::string& json, std::initializer_list<std::string_view> keys,
               std::string_view or_upload = {});
    ~StringArgs();
    StringArgs(const StringArgs&) = delete;
    StringArgs& operator=(const StringArgs&) = delete;

    // The unescaped value of the i-th key (empty when it held an upload reference); valid while this object
    // and json live.
    std::string_view operator[](std::size_t i) const { return values_.at(i); }

    // The id of the upload the i-th key referred to, if it held a reference; valid as operator[]'s value.
    std::optional<std::string_view> upload(std::size_t i) const { return uploads_.at(i); }

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
    std::vector<std::string_view> values_;
    std::vector<std::optional<std::string_view>> uploads_;
};

// A small JSON result: a string (invalid UTF-8 replaced by U+FFFD), a list of strings, null.
std::string json_string(std::string_view text);
std::string json_string_list(const std::vector<std::string>& list);
inline constexpr std::string_view json_null = "null";

}  // namespace ovelo
