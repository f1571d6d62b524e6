/*
 * Sorts a request to the command address into a Route and turns each outcome into a Reply. A
 * slice, release or upload route goes to its store and comes back as a reply at once, while a
 * command is handed on by dispatch_call and its answer is turned into a reply by answer_reply. An
 * answer too big for one reply moves into the SliceStore, where later slice and release requests
 * find it. Nothing is kept here between requests; the two stores passed in hold that state. Except
 * for a command's name, routes hold views into the request's address, so that text must outlive
 * them.
 */
#include "host/ipc.hpp"

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "host/error_answer.hpp"
#include "host/json_args.hpp"
#include "host/uri.hpp"

namespace ovelo {
namespace {

constexpr std::string_view k_json = "application/json";
constexpr std::string_view k_bytes = "application/octet-stream";
constexpr std::string_view k_release = "release";
constexpr std::string_view k_start = "start";

// With the replace handler, invalid UTF-8 does not make dump throw, so even a damaged error text
// can be sent.
std::string json_text(std::string_view text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// "FIRST/REST" under a path of the bridge's: the two parts, or nothing when there is no "/".
std::optional<std::pair<std::string_view, std::string_view>> two_parts(std::string_view path) {
    // Only the first "/" splits: "7/3/x" gives "7" and "3/x", and "7/" gives "7" and an empty
    // rest.
    const auto slash = path.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    return std::pair{path.substr(0, slash), path.substr(slash + 1)};
}

// Fills the piece from the body, which must hold exactly the piece's bytes.
void receive_piece(UploadStore::Piece piece, const BodyReader& read_body) {
    std::size_t filled = 0;
    while (filled < piece.size()) {
        const std::size_t got = read_body(piece.data() + filled, piece.size() - filled);
        if (got == 0) break;
        filled += got;
    }
    // One byte is asked for past the end to catch a body that is too long: for a 10-byte piece, an
    // 11-byte body fills all 10 and then yields 1 more. Both checks come before commit, so a piece
    // of the wrong length is never committed.
    std::uint8_t beyond = 0;
    if (filled < piece.size() || read_body(&beyond, 1) != 0)
        throw UploadRefused("a piece of an upload must have " + std::to_string(piece.size()) + " bytes");
    piece.commit();
}

}  // namespace

bool caller_allowed(const PermissionGrant& grant, const Caller& caller) {
    // The checks below dereference all three values, so an absent one has to return first.
    if (!caller.window_label || !caller.origin || !caller.page) return false;
    return grant_allows(grant, *caller.window_label, *caller.origin) &&
           grant_allows(grant, *caller.window_label, origin_of(*caller.page));
}

Route route_request(const BridgeConfig& bridge, std::string_view uri) {
    if (!uri.starts_with(bridge.command_base)) return BadAddress{};
    std::string_view path = uri.substr(bridge.command_base.size());
    // Cut before decoding, so an encoded "?" or "#" stays part of a command's name. Without either
    // character the whole path is kept.
    path = path.substr(0, path.find_first_of("?#"));
    // A command name never holds a raw "/" (the bridge encodes it), so these cannot shadow a command.
    if (path.starts_with(bridge.upload_path)) {
        const auto parts = two_parts(path.substr(bridge.upload_path.size()));
        if (!parts) return BadAddress{};
        const auto [first, rest] = *parts;
        // Tested before the release word, so "start/release" is a start whose size text is
        // "release". Otherwise "7/release" gives up upload 7 and "7/2" is its piece 2.
        if (first == k_start) return UploadRoute{UploadRoute::Step::Start, rest, {}};
        if (rest == k_release) return UploadRoute{UploadRoute::Step::Release, first, {}};
        return UploadRoute{UploadRoute::Step::Piece, first, rest};
    }
    if (path.starts_with(bridge.slice_path)) {
        const auto parts = two_parts(path.substr(bridge.slice_path.size()));
        if (!parts) return BadAddress{};
        const auto [id, rest] = *parts;
        if (rest == k_release) return ReleaseRoute{id};
        return SliceRoute{id, rest};
    }
    // Decoded only after sorting, so an encoded "/" cannot turn a command into an upload or slice
    // route.
    return CommandRoute{percent_decode(path)};
}

std::string_view reason_phrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        default:
            return "Error";
    }
}

Reply error_reply(std::string_view text) { return Reply{400, k_json, json_text(text)}; }

Reply answer_reply(const BridgeConfig& bridge, Answer answer, SliceStore& slices, std::uint64_t load) {
    if (auto* json = std::get_if<JsonResult>(&answer)) return Reply{200, k_json, std::move(json->text)};
    if (auto* error = std::get_if<ErrorResult>(&answer)) return error_reply(error->text);
    ByteBuffer& bytes = std::get<ByteBuffer>(answer);
    // An answer of exactly k_slice_bytes still goes out whole; one byte more goes to the store.
    if (bytes.size <= SliceStore::k_slice_bytes) return Reply{200, k_bytes, std::move(bytes)};
    auto descriptor = slices.keep(std::move(bytes), load);
    if (!descriptor) return error_reply(page_gone_text);
    return Reply{200, bridge.slices_type, std::move(*descriptor)};
}

Reply slice_reply(SliceStore& slices, const SliceRoute& route) {
    auto part = slices.slice(route.id, route.index);
    if (!part) return error_reply(no_such_slice_text);
    return Reply{200, k_bytes, std::move(*part)};
}

Reply release_reply(SliceStore& slices, const ReleaseRoute& route) {
    if (!slices.release(route.id)) return error_reply(no_such_slice_text);
    return Reply{200, k_json, std::string(json_null)};
}

Reply upload_reply(UploadStore& uploads, const UploadRoute& route, std::uint64_t load, const BodyReader& read_body) {
    // A refused piece and a body that cannot be read both arrive as exceptions, and become error
    // replies here instead of reaching the shell.
    try {
        switch (route.step) {
            case UploadRoute::Step::Start: {
                auto descriptor = uploads.start(route.id, load);
                if (!descriptor) return error_reply(page_gone_text);
                return Reply{200, k_json, std::move(*descriptor)};
            }
            case UploadRoute::Step::Piece:
                // The piece is looked up before receive_piece starts, so if the lookup throws,
                // none of the body has been read.
                receive_piece(uploads.piece(route.id, route.index), read_body);
                break;
            case UploadRoute::Step::Release:
                if (!uploads.release(route.id)) return error_reply(no_such_upload_text);
                break;
        }
        return Reply{200, k_json, std::string(json_null)};
    } catch (...) {
        return error_reply(error_answer(std::current_exception()).text);
    }
}

void give_uploads(Call& call, UploadStore& uploads) {
    // The store is captured by reference, so it must outlive every copy of this function.
    call.take_upload = [&uploads](std::string_view id) { return uploads.take(id); };
}

void dispatch_call(const Dispatcher& dispatch, Call call, Shell& shell) {
    Responder respond = call.respond;  // stays valid whatever the handler does with the call
    try {
        // Only what is thrown before dispatch returns is caught; a failure in work the handler
        // leaves for later must be reported through the responder.
        dispatch(call, shell);
    } catch (const std::exception& e) {
        respond(ErrorResult{e.what()});
    } catch (...) {
        respond(ErrorResult{"the command failed"});
    }
}

}  // namespace ovelo
