// The commands called with any bytes as their arguments: no crash, exactly one answer, and every error text in
// its documented form. A second JSON reader decides independently whether the body is one object and what its
// keys hold. No file is ever touched: read_pdf is only dispatched when its path fails the rule, follow_file only
// records what it would follow, and the save dialog is always cancelled.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "host/base64.hpp"
#include "host/commands.hpp"
#include "host/json_args.hpp"
#include "host/pdf_path.hpp"

namespace {

using nlohmann::json;
using ovelo::fuzz::require;

class CancellingShell : public ovelo::Shell {
public:
    std::vector<std::string> suggestions;
    std::vector<std::vector<ovelo::FileFilter>> filters;
    void spawn(std::function<void()> task) override { task(); }
    ovelo::DialogChoice save_dialog(const std::string& suggested_name,
                                    const std::vector<ovelo::FileFilter>& f) override {
        suggestions.push_back(suggested_name);
        filters.push_back(f);
        return {};
    }
    bool confirm_replace(const std::string&) override { return false; }
    void print(std::uintptr_t, ovelo::PrintDone done) override { done(std::nullopt); }
    std::vector<std::optional<std::string>> followed;
    void follow_file(std::uintptr_t, std::optional<std::string> path) override { followed.push_back(std::move(path)); }
};

// Dispatches one call and returns its only answer.
ovelo::Answer call(ovelo::Commands& commands, ovelo::Shell& shell, const std::string& name, std::string_view args) {
    std::vector<ovelo::Answer> answers;
    ovelo::Call c{name, std::string(args), 1, [&](ovelo::Answer a) { answers.push_back(std::move(a)); }, {}};
    commands.dispatch(c, shell);
    require(answers.size() == 1, "a call was not answered exactly once", name);
    return std::move(answers.front());
}

// The text for a non-error answer equals no error that the checks accept, so an answer of the
// wrong kind fails the caller's own comparison.
std::string error_of(const ovelo::Answer& answer) {
    const auto* error = std::get_if<ovelo::ErrorResult>(&answer);
    return error ? error->text : std::string("(no error)");
}

// Works like error_of: the text for a missing result differs from "null", "[]" and the pending
// list, so those comparisons fail on an error answer.
std::string json_of(const ovelo::Answer& answer) {
    const auto* result = std::get_if<ovelo::JsonResult>(&answer);
    return result ? result->text : std::string("(no json)");
}

// What the second reader makes of one key: missing, a string, a reference to uploaded bytes where the key
// takes one, or the kind of the value that is none of these.
struct Expected {
    enum class Kind { Missing, String, Upload, Mismatch } kind = Kind::Missing;
    std::string text;  // the string, or the start of the mismatch description
};

// This reader turns a number beyond the double range into infinity; the host's refuses such a body.
bool has_infinity(const json& value) {
    // Recurses through array items and object values. The depth limit in LLVMFuzzerTestOneInput
    // keeps this recursion shallow.
    if (value.is_number_float()) return !std::isfinite(value.get<double>());
    if (value.is_structured())
        for (const json& item : value)
            if (has_infinity(item)) return true;
    return false;
}

// An empty result means that the body as a whole must be refused. expected_for turns it into
// Missing for whichever key is asked.
std::optional<json> as_object(std::string_view body) {
    // A raw NUL is never JSON, but this reader takes it for the end of the text.
    if (body.find('\0') != std::string_view::npos) return std::nullopt;
    // With exceptions switched off, malformed text comes back as a discarded value instead of a
    // throw.
    json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || has_infinity(parsed)) return std::nullopt;
    return parsed;
}

Expected expected_for(const std::optional<json>& object, const std::string& key, bool or_upload = false) {
    if (!object || !object->contains(key)) return {};
    const json& v = (*object)[key];
    if (v.is_string()) return {Expected::Kind::String, v.get<std::string>()};
    if (or_upload && v.is_object() && v.size() == 1 && v.contains("upload") && v["upload"].is_string())
        return {Expected::Kind::Upload, v["upload"].get<std::string>()};
    if (v.is_number_integer()) return {Expected::Kind::Mismatch, "integer `" + v.dump() + "`"};
    if (v.is_number_float()) return {Expected::Kind::Mismatch, "floating point `"};
    if (v.is_boolean()) return {Expected::Kind::Mismatch, v.get<bool>() ? "boolean `true`" : "boolean `false`"};
    if (v.is_null()) return {Expected::Kind::Mismatch, "null"};
    if (v.is_array()) return {Expected::Kind::Mismatch, "sequence"};
    return {Expected::Kind::Mismatch, "map"};
}

// Checks one key's argument error against the documented form and the second reader's view of the value.
void check_argument_error(const std::string& text, const std::string& command, const std::string& key,
                          const Expected& expected, std::string_view body) {
    const std::string shown = text + "\n  body: " + std::string(body);
    // For the key data of save_pdf this reads "invalid args `data` for command `save_pdf`: ", and
    // what follows it is the reason.
    const std::string head = "invalid args `" + key + "` for command `" + command + "`: ";
    require(text.starts_with(head), "argument error has the wrong head", shown);
    const std::string reason = text.substr(head.size());
    if (expected.kind == Expected::Kind::Missing) {
        require(reason == "command " + command + " missing required key " + key, "wrong missing-key reason", shown);
        return;
    }
    // Neither missing nor a mismatch leaves a proper string, and an argument error for that is a
    // failure.
    require(expected.kind == Expected::Kind::Mismatch, "a string value was refused", shown);
    // Static, so the pattern is compiled once and not for every input.
    static const std::regex mismatch(
        "invalid type: (integer `-?[0-9]+`|floating point `-?[0-9]+\\.[0-9]+`|"
        "boolean `(true|false)`|null|sequence|map), expected a string");
    require(std::regex_match(reason, mismatch), "type mismatch reason not in its documented form", shown);
    // 14 is the length of "invalid type: ". For the value 5 the reason "invalid type: integer `5`,
    // expected a string" holds "integer `5`" from there. The regex match above ensures that the
    // reason is longer than 14, so compare cannot throw.
    require(reason.compare(14, expected.text.size(), expected.text) == 0, "type mismatch names the wrong value",
            shown + "\n  expected: " + expected.text);
}

// The whole text must match one of the four forms. Whether it is the right fault for the input is
// not decided here; the base64 fuzz target compares exact texts.
bool is_base64_fault(const std::string& text) {
    static const std::regex form(
        "Invalid symbol [0-9]+, offset [0-9]+\\.|Invalid input length: [0-9]+|Invalid padding|"
        "Invalid last symbol [0-9]+, offset [0-9]+\\.");
    return std::regex_match(text, form);
}

// read_pdf and follow_file take one PDF path, by the same rules; follow_file, touching no file, is called
// with every path that passes them too.
void check_path_command(ovelo::Commands& commands, CancellingShell& shell, const std::string& command,
                        std::string_view body, const std::optional<json>& object) {
    const Expected path = expected_for(object, "path");
    std::string copy(body);
    std::optional<std::string> value;
    try {
        value = std::string(ovelo::StringArgs(command, copy, {"path"})[0]);
    } catch (const ovelo::ArgumentError& e) {
        check_argument_error(e.what(), command, "path", path, body);
        require(error_of(call(commands, shell, command, body)) == e.what(),
                command + " answered other than its argument error", std::string(body));
        return;
    }
    require(path.kind == Expected::Kind::String && path.text == *value,
            command + " took a path the other reader does not see", std::string(body));
    if (!ovelo::is_pdf_path(*value)) {
        require(error_of(call(commands, shell, command, body)) == "Not a PDF file",
                command + " did not refuse a path that fails the rule", *value);
        return;
    }
    if (command != "follow_file") return;
    shell.followed.clear();
    const ovelo::Answer answer = call(commands, shell, command, body);
    if (value->find('\0') != std::string::npos) {
        require(error_of(answer) == "path contains a NUL byte", "follow_file took a path with a NUL", *value);
        require(shell.followed.empty(), "follow_file followed a path it refused", *value);
        return;
    }
    require(json_of(answer) == "null", "follow_file did not answer null", error_of(answer));
    require(shell.followed.size() == 1 && shell.followed[0] == *value, "follow_file followed another path", *value);
}

void check_save_pdf(ovelo::Commands& commands, CancellingShell& shell, std::string_view body,
                    const std::optional<json>& object) {
    const Expected data = expected_for(object, "data", true);
    const Expected name = expected_for(object, "name");
    shell.suggestions.clear();
    const ovelo::Answer answer = call(commands, shell, "save_pdf", body);

    const bool data_taken = data.kind == Expected::Kind::String || data.kind == Expected::Kind::Upload;
    if (!data_taken || name.kind != Expected::Kind::String) {
        check_argument_error(error_of(answer), "save_pdf", data_taken ? "name" : "data", data_taken ? name : data,
                             body);
        require(shell.suggestions.empty(), "a dialog opened for bad arguments", std::string(body));
        return;
    }
    if (data.kind == Expected::Kind::Upload) {
        // These calls come from no page, so no upload is there to take.
        require(error_of(answer) == "no such upload", "an upload that is not there was taken", std::string(body));
        require(shell.suggestions.empty(), "a dialog opened without the document's bytes", std::string(body));
        return;
    }
    bool valid = true;
    try {
        ovelo::decode_base64(data.text);
    } catch (const ovelo::Base64Error&) {
        valid = false;
    }
    if (!valid) {
        require(is_base64_fault(error_of(answer)), "save_pdf's fault is not a decoder text", error_of(answer));
        require(shell.suggestions.empty(), "a dialog opened for bad base64", std::string(body));
        return;
    }
    require(json_of(answer) == "null", "a cancelled save did not answer null", error_of(answer));
    require(shell.suggestions.size() == 1, "the dialog did not open exactly once", std::string(body));
    const std::string& suggestion = shell.suggestions.front();
    require(suggestion == "document.pdf" || name.text.find(suggestion) != std::string::npos,
            "the suggestion is not part of the name", suggestion);
    require(!suggestion.empty() && suggestion.front() != ' ' && suggestion.back() != ' ' &&
                suggestion.front() != '\t' && suggestion.back() != '\t',
            "the suggestion keeps white space at an end", suggestion);
    const auto& filters = shell.filters.back();
    require(filters.size() == 1 && filters[0].label == "PDF document" && filters[0].extensions.size() == 1 &&
                filters[0].extensions[0] == "pdf",
            "the dialog's filter is not the one PDF filter");
}

// The deepest nesting of arrays and objects, not counting brackets inside strings.
std::size_t nesting_depth(std::string_view body) {
    // Works on raw bytes, so it also gives a number for text that is not valid JSON. For
    // {"a":[1,"]"]} it returns 2, because the bracket inside the string is skipped.
    std::size_t depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : body) {
        if (in_string) {
            // A backslash covers just the next character, so an escaped quote keeps the string
            // open, while a quote after two backslashes closes it.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // The depth is raised before the comparison, so a single open bracket counts as 1.
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The guard above skips a closing bracket without an opening one, which would
            // otherwise wrap the unsigned depth around.
            --depth;
        }
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* bytes, std::size_t size) {
    const std::string_view body = ovelo::fuzz::as_text(bytes, size);
    // Readers may limit nesting; below this depth that limit is no fault.
    if (nesting_depth(body) > 64) return 0;
    const std::optional<json> object = as_object(body);

    CancellingShell shell;
    ovelo::Commands commands(std::make_shared<ovelo::Pending>(std::vector<std::string>{"a.pdf", "b.PDF"}));
    require(json_of(call(commands, shell, "pending_files", body)) == R"(["a.pdf","b.PDF"])",
            "pending_files did not hand over the list");
    require(json_of(call(commands, shell, "pending_files", body)) == "[]", "pending_files handed it over twice");
    require(json_of(call(commands, shell, "print_page", body)) == "null", "print_page did not answer null");
    check_path_command(commands, shell, "read_pdf", body, object);
    check_path_command(commands, shell, "follow_file", body, object);
    check_save_pdf(commands, shell, body, object);
    return 0;
}
