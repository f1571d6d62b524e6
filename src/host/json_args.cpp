#include "host/json_args.hpp"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>

namespace ovelo {
namespace {

namespace od = simdjson::ondemand;

// What one wanted key held: its string, or the description of the value that is not a string.
struct Found {
    std::optional<std::string_view> text;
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

std::optional<std::string> describe_number(od::value& value) {
    od::number_type kind;
    if (!value.get_number_type().get(kind)) {
        if (kind == od::number_type::signed_integer) {
            std::int64_t n;
            if (!value.get_int64().get(n)) return "integer `" + std::to_string(n) + "`";
        } else if (kind == od::number_type::unsigned_integer) {
            std::uint64_t n;
            if (!value.get_uint64().get(n)) return "integer `" + std::to_string(n) + "`";
        }
    }
    // A float, or an integer beyond 64 bits, which is read as a float too.
    const std::string_view token = value.raw_json_token();
    double d = 0;
    const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), d);
    if (ec == std::errc::invalid_argument) return std::nullopt;
    (void)ptr;
    return "floating point `" + floating_point_text(d) + "`";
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
        case od::json_type::null:
            if (!value.is_null()) return std::nullopt;
            return std::string("null");
        case od::json_type::array:
            return std::string("sequence");
        case od::json_type::object:
            return std::string("map");
        case od::json_type::string:
            break;
    }
    return std::nullopt;
}

// A string without escapes is used where it lies in the input: a base64 argument of hundreds of MB is then
// neither copied nor unescaped byte by byte.
std::optional<std::string_view> unescaped_in_place(od::value& value) {
    std::string_view token = value.raw_json_token();
    while (!token.empty() &&
           (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
        token.remove_suffix(1);
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return std::nullopt;
    token = token.substr(1, token.size() - 2);
    if (token.find('\\') != std::string_view::npos) return std::nullopt;
    return token;
}

// Walks the object once, filling found for the wanted keys. False when json is not one well-formed object.
bool read_fields(od::parser& parser, std::string& json, std::initializer_list<std::string_view> keys,
                 std::vector<Found>& found) {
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
        if (wanted == keys.end()) continue;  // unread values are skipped when the loop moves on
        Found& slot = found[static_cast<std::size_t>(wanted - keys.begin())];
        od::value value = field.value();
        od::json_type type;
        if (value.type().get(type)) return false;
        if (type == od::json_type::string) {
            std::string_view text;
            if (auto in_place = unescaped_in_place(value)) {
                text = *in_place;
            } else if (value.get_string().get(text)) {
                return false;
            }
            slot = Found{text, {}};
        } else {
            auto mismatch = describe_mismatch(value, type);
            if (!mismatch) return false;
            slot = Found{std::nullopt, "invalid type: " + *mismatch + ", expected a string"};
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

StringArgs::StringArgs(std::string_view command, std::string& json, std::initializer_list<std::string_view> keys)
    : parser_(std::make_unique<Parser>()) {
    json.reserve(json.size() + simdjson::SIMDJSON_PADDING);
    std::vector<Found> found(keys.size());
    const bool object = read_fields(parser_->parser, json, keys, found);
    std::size_t i = 0;
    for (const std::string_view key : keys) {
        const Found& slot = found[i++];
        if (!object || (!slot.text && slot.mismatch.empty()))
            throw ArgumentError(argument_error(
                command, key, "command " + std::string(command) + " missing required key " + std::string(key)));
        if (!slot.text) throw ArgumentError(argument_error(command, key, slot.mismatch));
        values_.push_back(*slot.text);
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
