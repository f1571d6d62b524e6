// Requests to the command address from any bytes: routing, the caller check and error replies never crash,
// and each keeps its promise. The input holds three fields split at the first two NUL bytes: the address,
// the Origin header and the page's address.
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz_check.hpp"
#include "host/ipc.hpp"
#include "host/uri.hpp"
#include "host/utf8.hpp"

namespace {

using ovelo::fuzz::require;

// Cuts the text before the first NUL off the front of `rest`, so "a\0b" returns "a" and leaves
// "b". With no NUL left, the whole remainder is the field and later calls return empty ones.
std::string_view next_field(std::string_view& rest) {
    const auto nul = rest.find('\0');
    const std::string_view field = rest.substr(0, nul);
    // Without the npos test, npos + 1 would wrap to 0 and the same text would be returned again as
    // the next field.
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    return field;
}

void check_route(const ovelo::BridgeConfig& bridge, std::string_view uri) {
    const ovelo::Route route = ovelo::route_request(bridge, uri);
    if (!uri.starts_with(bridge.command_base)) {
        require(std::holds_alternative<ovelo::BadAddress>(route), "an address off the command base was routed", uri);
        return;
    }
    // The return above guarantees the prefix, so this substr cannot start past the end.
    std::string_view rest = uri.substr(bridge.command_base.size());
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (const auto* command = std::get_if<ovelo::CommandRoute>(&route)) {
        require(!rest.starts_with(bridge.slice_path), "a slice address was taken for a command", uri);
        require(!rest.starts_with(bridge.upload_path), "an upload address was taken for a command", uri);
        require(command->name == ovelo::percent_decode(rest), "the command name is not the decoded path", uri);
    } else if (std::holds_alternative<ovelo::UploadRoute>(route)) {
        require(rest.starts_with(bridge.upload_path), "an address off the upload path was taken for an upload", uri);
    } else {
        // Whatever other route comes back, BadAddress included, needs one of the two prefixes
        // here; a plain command path must therefore come back as a CommandRoute.
        require(rest.starts_with(bridge.slice_path) || rest.starts_with(bridge.upload_path),
                "a command address was taken for a slice", uri);
    }
}

// Checks one direction only: a refusal passes unexamined, while a granted call must meet all three
// conditions. The Origin header is compared whole, the page address by its origin.
void check_caller(const ovelo::Config& config, std::string_view origin, std::string_view page) {
    for (const char* window : {"main", "other"}) {
        const bool allowed = ovelo::caller_allowed(config.grant, ovelo::Caller{window, origin, page});
        if (!allowed) continue;
        require(std::string_view(window) == "main", "a window outside the grant may call");
        require(origin == config.bridge.app_origin, "an Origin header off the app origin may call", origin);
        require(ovelo::origin_of(page) == config.bridge.app_origin, "a page off the app origin may call", page);
    }
}

void check_error_reply(std::string_view text) {
    const ovelo::Reply reply = ovelo::error_reply(text);
    const auto& body = std::get<std::string>(reply.body);
    require(reply.status == 400, "an error reply is not a failure status");
    require(nlohmann::json::accept(body), "an error reply is not valid JSON", body);
    // JSON text is Unicode, so only valid UTF-8 can be expected to survive the round trip; other
    // bytes need only give a well-formed reply.
    if (ovelo::is_valid_utf8(text))
        require(nlohmann::json::parse(body).get<std::string>() == text, "an error text changed on its way", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    // Built on the first input and shared by all later ones.
    static const ovelo::Config config = ovelo::build_config();
    std::string_view rest = ovelo::fuzz::as_text(data, size);
    const std::string_view uri = next_field(rest);
    const std::string_view origin = next_field(rest);
    // Takes all that remains, further NULs included.
    const std::string_view page = rest;
    check_route(config.bridge, uri);
    // Arbitrary bytes rarely begin with the command base, so prepending it takes the same input
    // past the first test in check_route.
    check_route(config.bridge, config.bridge.command_base + std::string(uri));
    check_caller(config, origin, page);
    check_error_reply(uri);
    return 0;
}
