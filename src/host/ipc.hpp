// The command bridge's protocol, the same for every window shell: which requests may call the host, how a
// request to the command address is sorted, and the reply every answer becomes (status, type, body).
// A shell only turns its web view's requests into these calls and these replies into its responses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "host/config.hpp"
#include "host/shell.hpp"
#include "host/slice_store.hpp"
#include "host/upload_store.hpp"

namespace ovelo {

inline constexpr std::string_view refused_caller_text = "this page may not call the host's commands";
inline constexpr std::string_view bad_address_text = "not a command address";
inline constexpr std::string_view no_such_slice_text = "no such slice";
inline constexpr std::string_view page_gone_text = "the page that asked is gone";

// What the shell knows of a request's sender. Absent values (no window of ours, no Origin header, no page
// address) never pass.
struct Caller {
    std::optional<std::string_view> window_label;
    std::optional<std::string_view> origin;  // the request's Origin header
    std::optional<std::string_view> page;    // the address of the page loaded in the caller's web view
};

// True when both the Origin header and the page's own address are of an origin the grant names, in a
// window the grant names.
bool caller_allowed(const PermissionGrant& grant, const Caller& caller);

// A request to the command address is a call, a slice of a large answer, the page giving a slice buffer
// back, a step of an upload (its start, one of its pieces, the page giving it up), or an address the bridge
// never makes.
struct CommandRoute {
    std::string name;  // percent-decoded, bytes kept as they decode
};
struct SliceRoute {
    std::string_view id;
    std::string_view index;
};
struct ReleaseRoute {
    std::string_view id;
};
struct UploadRoute {
    enum class Step { Start, Piece, Release } step;
    std::string_view id;     // the upload's id (Piece, Release) or the size in bytes it will have (Start)
    std::string_view index;  // the piece's index (Piece)
};
struct BadAddress {};
using Route = std::variant<CommandRoute, SliceRoute, ReleaseRoute, UploadRoute, BadAddress>;

Route route_request(const BridgeConfig& bridge, std::string_view uri);

// The response a shell sends back, whole.
struct Reply {
    int status = 200;
    std::string_view content_type;
    std::variant<std::string, ByteBuffer, BytesView> body;
    std::string_view link = {};  // a Link header, when not empty
};

// The reason phrase that goes with a reply's status.
std::string_view reason_phrase(int status);

// A failure travels as a non-200 reply whose body is the text as a JSON string. Text that is not valid
// UTF-8 still makes valid JSON (each bad sequence becomes U+FFFD), so every call settles.
Reply error_reply(std::string_view text);

// The reply to a command's answer. Byte answers larger than one slice are kept in slices for page load
// `load`, and the reply announces them; when that load has already ended, the bytes are dropped.
Reply answer_reply(const BridgeConfig& bridge, Answer answer, SliceStore& slices, std::uint64_t load);

// The reply to a slice or release request.
Reply slice_reply(SliceStore& slices, const SliceRoute& route);
Reply release_reply(SliceStore& slices, const ReleaseRoute& route);

// Reads the request's body into `room` bytes at `into` and answers how many it put there, fewer only at the
// body's end (0 when nothing is left). Throws std::runtime_error when the body cannot be read.
using BodyReader = std::function<std::size_t(std::uint8_t* into, std::size_t room)>;

// The reply to an upload request of page load `load`. A piece's body is read with read_body straight into
// the upload's buffer and must have exactly the piece's size. Reading a body may block: a shell calls this
// off its main thread.
Reply upload_reply(UploadStore& uploads, const UploadRoute& route, std::uint64_t load, const BodyReader& read_body);

// Lets the call's command take the completed uploads it names.
void give_uploads(Call& call, UploadStore& uploads);

// Hands the call to the host on the main thread; whatever the handler throws instead of answering becomes
// the call's error answer, so every call settles.
void dispatch_call(const Dispatcher& dispatch, Call call, Shell& shell);

}  // namespace ovelo
