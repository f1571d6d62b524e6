#include "host/json_args.hpp"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>

namespace ovelo {
namespace {

namespace od = simdjson::ondemand;

// What one wanted key held: its string, the upload it referred to, or the description of the value that is
// neither.
struct Found {
    std::optional<std::string_view> text;
    std::optional<std::string_view> upload;
    std::string mismatch;
};

// The shortest text that reads back as value, always with a decimal point ("1000.0", "1.5").
std::string floating_point_text(double value) {
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

// The value's own text in the input, without the white space that may follow it.
std::string_view raw_token(od::value& value) {
    std::string_view token = value.raw_json_token();
    while (!token.empty() &&
           (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
        token.remove_suffix(1);
    return token;
}

// -?(0|[1-9][0-9]*): an integer as JSON writes it.
bool is_json_integer(std::string_view token) {
    if (token.starts_with('-')) token.remove_prefix(1);
    if (token.empty() || (token[0] == '0' && token.size() > 1)) return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> describe_number(od::value& value) {
    od::number number;
    if (!value.get_number().get(number)) {
        switch (number.get_number_type()) {
            case od::number_type::signed_integer:
                return "integer `" + std::to_string(number.get_int64()) + "`";
            case od::number_type::unsigned_integer:
                return "integer `" + std::to_string(number.get_uint64()) + "`";
            case od::number_type::floating_point_number:
                return "floating point `" + floating_point_text(number.get_double()) + "`";
        }
    }
    // An integer beyond 64 bits is read as a float; any other token the reader refused is no JSON number.
    const std::string_view token = raw_token(value);
    if (!is_json_integer(token)) return std::nullopt;
    double d = 0;
    if (std::from_chars(token.data(), token.data() + token.size(), d).ec != std::errc()) return std::nullopt;
    return "floating point `" + floating_point_text(d) + "`";
}

// Deeper than this a body is refused rather than walked (the walk below recurses).
constexpr int max_nesting = 1024;

// Reads a value to its end, so that a malformed one is noticed even where nobody asked for its content.
bool well_formed(od::value& value, int depth = 0) {
    od::json_type type;
    if (depth > max_nesting || value.type().get(type)) return false;
    switch (type) {
        case od::json_type::array: {
            od::array array;
            if (value.get_array().get(array)) return false;
            for (auto element : array) {
                od::value item;
                if (std::move(element).get(item) || !well_formed(item, depth + 1)) return false;
            }
            return true;
        }
        case od::json_type::object: {
            od::object object;
            if (value.get_object().get(object)) return false;
            for (auto field_result : object) {
                od::field field;
                std::string_view key;
                if (std::move(field_result).get(field) || field.unescaped_key().get(key) ||
                    !well_formed(field.value(), depth + 1))
                    return false;
            }
            return true;
        }
        case od::json_type::number:
            return describe_number(value).has_value();
        case od::json_type::string: {
            std::string_view text;
            return !value.get_string().get(text);
        }
        case od::json_type::boolean: {
            bool b;
            return !value.get_bool().get(b);
        }
        case od::json_type::null: {
            bool is_null = false;
            return !value.is_null().get(is_null) && is_null;
        }
    }
    return false;
}

// The reader's description of a value that is not a string, or nothing when the value is malformed.
std::optional<std::string> describe_mismatch(od::value& value, od::json_type type) {
    switch (type) {
        case od::json_type::number:
            return describe_number(value);
        case od::json_type::boolean: {
            bool b;
            if (value.get_bool().get(b)) return std::nullopt;
            return std::string(b ? "boolean `true`" : "boolean `false`");
        }
        case od::json_type::null: {
            bool is_null = false;
            if (value.is_null().get(is_null) || !is_null) return std::nullopt;
            return std::string("null");
        }
        case od::json_type::array:
            if (!well_formed(value)) return std::nullopt;
            return std::string("sequence");
        case od::json_type::object:
            if (!well_formed(value)) return std::nullopt;
            return std::string("map");
        case od::json_type::string:
            break;
    }
    return std::nullopt;
}

// A string without escapes is used where it lies in the input: a base64 argument of hundreds of MB is then
// neither copied nor unescaped byte by byte.
std::optional<std::string_view> unescaped_in_place(od::value& value) {
    std::string_view token = raw_token(value);
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return std::nullopt;
    token = token.substr(1, token.size() - 2);
    if (token.find('\\') != std::string_view::npos) return std::nullopt;
    return token;
}

// An object whose one key is "upload", holding a string: the id of bytes uploaded before the call. Reads the
// object to its end either way; false when it is malformed.
bool read_reference(od::value& value, std::optional<std::string_view>& upload) {
    od::object object;
    if (value.get_object().get(object)) return false;
    std::size_t count = 0;
    std::optional<std::string_view> id;
    for (auto field_result : object) {
        od::field field;
        std::string_view key;
        if (std::move(field_result).get(field) || field.unescaped_key().get(key)) return false;
        ++count;
        od::value item = field.value();
        od::json_type type;
        if (item.type().get(type)) return false;
        std::string_view text;
        if (key == "upload" && type == od::json_type::string) {
            if (item.get_string().get(text)) return false;
            id = text;
        } else if (!well_formed(item)) {
            return false;
        }
    }
    if (count == 1) upload = id;
    return true;
}

// Walks the object once, filling found for the wanted keys. False when json is not one well-formed object.
bool read_fields(od::parser& parser, std::string& json, std::initializer_list<std::string_view> keys,
                 std::string_view or_upload, std::vector<Found>& found) {
    od::document doc;
    const auto error = parser.iterate(simdjson::padded_string_view(json.data(), json.size(), json.capacity())).get(doc);
    if (error == simdjson::MEMALLOC) throw std::bad_alloc();
    if (error) return false;
    od::object object;
    if (doc.get_object().get(object)) return false;
    for (auto field_result : object) {
        od::field field;
        std::string_view key;
        if (std::move(field_result).get(field) || field.unescaped_key().get(key)) return false;
        const auto wanted = std::find(keys.begin(), keys.end(), key);
        if (wanted == keys.end()) {
            // Ignored, but still read through: skipping would not notice a malformed value.
            if (!well_formed(field.value())) return false;
            continue;
        }
        Found& slot = found[static_cast<std::size_t>(wanted - keys.begin())];
        od::value value = field.value();
        od::json_type type;
        if (value.type().get(type)) return false;
        if (type == od::json_type::string) {
            std::string_view text;
            od::raw_json_string consumed;
            if (auto in_place = unescaped_in_place(value)) {
                // Step over the string so the walk goes on from its end: a skip would not notice what follows.
                if (value.get_raw_json_string().get(consumed)) return false;
                text = *in_place;
            } else if (value.get_string().get(text)) {
                return false;
            }
            slot = Found{text, {}, {}};
        } else if (type == od::json_type::object && key == or_upload) {
            std::optional<std::string_view> upload;
            if (!read_reference(value, upload)) return false;
            slot = upload ? Found{{}, upload, {}} : Found{{}, {}, "invalid type: map, expected a string"};
        } else {
            auto mismatch = describe_mismatch(value, type);
            if (!mismatch) return false;
            slot = Found{{}, {}, "invalid type: " + *mismatch + ", expected a string"};
        }
    }
    // Anything after the object means the body was not one JSON object.
    const char* trailing = nullptr;
    return doc.current_location().get(trailing) != simdjson::SUCCESS;
}

std::string argument_error(std::string_view command, std::string_view key, const std::string& reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + reason;
}

}  // namespace

struct StringArgs::Parser {
    od::parser parser;
};

StringArgs::StringArgs(std::string_view command, std::string& json, std::initializer_list<std::string_view> keys,
                       std::string_view or_upload)
    : parser_(std::make_unique<Parser>()) {
    json.reserve(json.size() + simdjson::SIMDJSON_PADDING);
    std::vector<Found> found(keys.size());
    const bool object = read_fields(parser_->parser, json, keys, or_upload, found);
    std::size_t i = 0;
    for (const std::string_view key : keys) {
        const Found& slot = found[i++];
        if (!object || (!slot.text && !slot.upload && slot.mismatch.empty()))
            throw ArgumentError(argument_error(
                command, key, "command " + std::string(command) + " missing required key " + std::string(key)));
        if (!slot.text && !slot.upload) throw ArgumentError(argument_error(command, key, slot.mismatch));
        values_.push_back(slot.text.value_or(std::string_view()));
        uploads_.push_back(slot.upload);
    }
}

StringArgs::~StringArgs() = default;

std::string json_string(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_string_list(const std::vector<std::string>& list) {
    return nlohmann::json(list).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace ovelo
