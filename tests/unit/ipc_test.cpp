/*
 * Follows a page's request through the host: the caller is checked, the address sorted into a
 * route, a command's handler run and its answer turned into a reply. An answer larger than one
 * slice waits in a SliceStore until the page has fetched every slice or given it back. Large input
 * goes the other way, in pieces written to an UploadStore until a take() hands the whole buffer
 * over. Both stores bind what they hold to a page load, so the tests pass the current load, or an
 * earlier one to play a request that comes too late.
 */
#include "host/ipc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <nlohmann/json.hpp>

#include "host/bridge_script.hpp"
#include "host_test_support.hpp"

namespace ovelo {
namespace {

// Built once, on first use, and kept until the program ends, so references into it, such as the
// bridge used below, stay valid in every test.
const Config& config() {
    static const Config built = build_config();
    return built;
}

// Copies the body out whichever of its three forms it has: text, an owned buffer or a view. The
// last std::get throws if a fourth form is ever added, so the test fails instead of comparing a
// wrong text.
std::string body_text(const Reply& reply) {
    if (const auto* text = std::get_if<std::string>(&reply.body)) return *text;
    if (const auto* bytes = std::get_if<ByteBuffer>(&reply.body))
        return {reinterpret_cast<const char*>(bytes->data.get()), bytes->size};
    const auto& view = std::get<BytesView>(reply.body);
    return {reinterpret_cast<const char*>(view.data), view.size};
}

// Fills byte i with seed + 7 * i, cut to eight bits: seed 3 gives 3, 10, 17 and so on. The same
// size and seed give the same bytes again, so a test can rebuild the content it handed away.
ByteBuffer buffer_of(std::size_t size, std::uint8_t seed = 0) {
    ByteBuffer buffer{std::make_unique<std::uint8_t[]>(size), size};
    for (std::size_t i = 0; i < size; ++i) buffer.data[i] = static_cast<std::uint8_t>(seed + i * 7);
    return buffer;
}

// The caller is filled in the order window label, Origin header, page address, with nullopt for
// one that is absent.
struct CallerCase {
    const char* what;
    Caller caller;
    bool allowed;
};

// Window, origin and page must all fit. Each refused row spoils just one of the three and leaves
// the others as in the accepted first row, so a failure points at the check that let it through.
TEST(CallerAllowed, OnlyTheAppPageInTheMainWindow) {
    const std::string app = config().bridge.app_origin;
    const std::string page = app + "/index.html";
    const std::string page_with_query = page + "?x#y";
    // The app's origin with more text behind it, so comparing only the beginning of the origin
    // would wrongly accept it.
    const std::string look_alike = app + ".evil.com";
    const CallerCase cases[] = {
        {"the app page", {"main", app, page}, true},
        {"the app page with a query", {"main", app, page_with_query}, true},
        {"no window of ours", {std::nullopt, app, page}, false},
        {"another window", {"second", app, page}, false},
        {"no Origin header", {"main", std::nullopt, page}, false},
        {"an opaque origin (sandboxed frame)", {"main", "null", page}, false},
        {"a frame of another origin", {"main", "https://morvix.com", page}, false},
        {"a page that left the origin", {"main", app, "https://morvix.com/"}, false},
        {"a data: page", {"main", app, "data:text/html,x"}, false},
        {"no page address", {"main", app, std::nullopt}, false},
        {"an origin with a path", {"main", page, page}, false},
        {"a look-alike host", {"main", look_alike, page}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(caller_allowed(config().grant, c.caller), c.allowed) << c.what;
}

// An empty command name gives "command " with its trailing space, which keeps it apart from "bad",
// the text for an address that has no route.
std::string describe(const Route& route) {
    if (const auto* command = std::get_if<CommandRoute>(&route)) return "command " + command->name;
    if (const auto* slice = std::get_if<SliceRoute>(&route))
        return "slice " + std::string(slice->id) + " " + std::string(slice->index);
    if (const auto* release = std::get_if<ReleaseRoute>(&route)) return "release " + std::string(release->id);
    if (const auto* upload = std::get_if<UploadRoute>(&route)) {
        // Indexed by the enum's value, so the names must stay in the order of UploadRoute::Step.
        // For a start, the route's id carries the requested size and its index is empty, hence the
        // check below that leaves the last part out.
        const char* steps[] = {"start", "piece", "release"};
        return std::string("upload ") + steps[static_cast<int>(upload->step)] + " " + std::string(upload->id) +
               (upload->index.empty() ? "" : " " + std::string(upload->index));
    }
    return "bad";
}

// Slices and uploads are recognised by the plain slashes in the address, before percent signs are
// decoded: "slice/3/0" is a slice, while "slice%2F1%2F0" is a command named "slice/1/0". The query
// and fragment are dropped first. Routing does not judge numbers, so a start with an empty size
// still gets a route and is refused later by the store.
TEST(RouteRequest, SortsCommandsSlicesAndStrangers) {
    const std::string base = config().bridge.command_base;  // "ipc://localhost/" here
    const std::pair<std::string, std::string> cases[] = {
        {base + "read_pdf", "command read_pdf"},
        {base + "read_pdf?x=1#y", "command read_pdf"},
        {base + "Read_PDF%20", "command Read_PDF "},
        {base + "a%2Fb", "command a/b"},
        {base + "slice%2F1%2F0", "command slice/1/0"},
        {base + "%FF", "command \xFF"},
        {base, "command "},
        {base + "slice/3/0", "slice 3 0"},
        {base + "slice/3/12?t=1", "slice 3 12"},
        {base + "slice/3/release", "release 3"},
        {base + "slice/3", "bad"},
        {base + "slice/", "bad"},
        {base + "upload/start/1073741825", "upload start 1073741825"},
        {base + "upload/start/", "upload start "},
        {base + "upload/4/0", "upload piece 4 0"},
        {base + "upload/4/255?x", "upload piece 4 255"},
        {base + "upload/4/release", "upload release 4"},
        {base + "upload/4", "bad"},
        {base + "upload/", "bad"},
        {base + "upload%2F4%2F0", "command upload/4/0"},
        {"https://morvix.com/read_pdf", "bad"},
        {base.substr(0, base.size() - 1), "bad"},
        {"", "bad"},
    };
    for (const auto& [uri, expected] : cases) EXPECT_EQ(describe(route_request(config().bridge, uri)), expected) << uri;
}

TEST(AnswerReply, EachAnswerKindHasItsStatusTypeAndBody) {
    SliceStore slices;
    // The load the answers belong to; it stays current throughout, so the large buffer below may
    // be kept.
    const auto load = slices.page_load();
    const auto& bridge = config().bridge;

    const Reply json = answer_reply(bridge, JsonResult{"[\"a.pdf\"]"}, slices, load);
    EXPECT_EQ(json.status, 200);
    EXPECT_EQ(json.content_type, "application/json");
    EXPECT_EQ(body_text(json), "[\"a.pdf\"]");

    // An error's text travels as a JSON string, quotes included, with the same content type as a
    // result; only the status tells the two apart.
    const Reply failed = answer_reply(bridge, ErrorResult{"Not a PDF file"}, slices, load);
    EXPECT_EQ(failed.status, 400);
    EXPECT_EQ(failed.content_type, "application/json");
    EXPECT_EQ(body_text(failed), "\"Not a PDF file\"");

    // Exactly one slice is the largest buffer sent directly as the body, and the store stays
    // empty.
    const Reply bytes = answer_reply(bridge, buffer_of(SliceStore::k_slice_bytes), slices, load);
    EXPECT_EQ(bytes.status, 200);
    EXPECT_EQ(bytes.content_type, "application/octet-stream");
    EXPECT_EQ(body_text(bytes).size(), SliceStore::k_slice_bytes);
    EXPECT_EQ(slices.kept_count(), 0u);

    // One byte more and the body is only a JSON descriptor with the id, the total size and the
    // slice size. The bytes themselves wait in the store, so the kept count rises to one.
    const Reply sliced = answer_reply(bridge, buffer_of(SliceStore::k_slice_bytes + 1), slices, load);
    EXPECT_EQ(sliced.status, 200);
    EXPECT_EQ(sliced.content_type, bridge.slices_type);
    const auto descriptor = nlohmann::json::parse(body_text(sliced));
    EXPECT_EQ(descriptor["size"], SliceStore::k_slice_bytes + 1);
    EXPECT_EQ(descriptor["slice"], SliceStore::k_slice_bytes);
    EXPECT_TRUE(descriptor["id"].is_string());
    EXPECT_EQ(slices.kept_count(), 1u);
}

// Bytes that are not UTF-8 become U+FFFD, written EF BF BD, while valid non-ASCII text passes
// unescaped. A lone C3 begins a two-byte character that never ends and gives one such mark. The
// text with a zero byte needs its length of 3 spelled out, or the string would end after "a".
TEST(ErrorReply, EveryTextBecomesValidJson) {
    const std::pair<std::string, std::string> cases[] = {
        {"Command \xFF not found", "\"Command \xEF\xBF\xBD not found\""},
        {"caf\xC3\xA9 \"q\"\n", "\"caf\xC3\xA9 \\\"q\\\"\\n\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"\xC3", "\"\xEF\xBF\xBD\""},
        {"", "\"\""},
    };
    for (const auto& [text, json] : cases) {
        const Reply reply = error_reply(text);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(body_text(reply), json);
        EXPECT_TRUE(nlohmann::json::accept(body_text(reply))) << body_text(reply);
    }
}

// The size of two slices plus 5 bytes makes three slices, with indexes 0, 1 and 2, the last only 5
// bytes long.
TEST(SliceStore, ServesEachSliceAndForgetsTheBufferWhenAllWereServed) {
    SliceStore slices;
    const std::size_t size = 2 * SliceStore::k_slice_bytes + 5;
    const auto descriptor = slices.keep(buffer_of(size, 3), slices.page_load());
    ASSERT_TRUE(descriptor);
    const std::string id = nlohmann::json::parse(*descriptor)["id"];
    // keep() has taken over the first buffer, so the comparison uses a second one with the same
    // size and seed.
    const ByteBuffer expected = buffer_of(size, 3);

    auto last = slices.slice(id, "2");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->size, 5u);
    EXPECT_EQ(std::memcmp(last->data, expected.data.get() + 2 * SliceStore::k_slice_bytes, 5), 0);
    // Index 3 is one past the last slice, and the longest number does not fit in 64 bits. The
    // others are not plain decimal numbers. None of these requests may count as serving a slice.
    for (const char* bad : {"3", "-1", "", "1x", "01a", "99999999999999999999999"})
        EXPECT_FALSE(slices.slice(id, bad)) << bad;
    EXPECT_FALSE(slices.slice("nope", "0"));
    auto again = slices.slice(id, "2");  // served twice (a retried fetch): still there until all were served
    ASSERT_TRUE(again);
    ASSERT_TRUE(slices.slice(id, "0"));
    // Three requests have succeeded by now, for 2, 2 and 0, but slice 1 is still missing. The
    // store must count distinct slices, not requests, or it would drop the buffer here.
    EXPECT_EQ(slices.kept_count(), 1u);
    auto middle = slices.slice(id, "1");
    ASSERT_TRUE(middle);
    EXPECT_EQ(slices.kept_count(), 0u);
    // The view keeps its memory alive after the store let go.
    EXPECT_EQ(middle->size, SliceStore::k_slice_bytes);
    EXPECT_EQ(std::memcmp(middle->data, expected.data.get() + SliceStore::k_slice_bytes, middle->size), 0);
    EXPECT_FALSE(slices.slice(id, "0"));
}

TEST(SliceStore, BuffersBelongToTheirPageLoad) {
    SliceStore slices;
    const auto old_load = slices.page_load();
    ASSERT_TRUE(slices.keep(buffer_of(SliceStore::k_slice_bytes + 1), old_load));
    // Starting a new load drops the old page's buffers at once, without waiting for their slices
    // to be fetched.
    const auto new_load = slices.begin_page_load();
    EXPECT_NE(new_load, old_load);
    EXPECT_EQ(slices.kept_count(), 0u);
    // An answer that arrives for the old page is not kept.
    EXPECT_FALSE(slices.keep(buffer_of(SliceStore::k_slice_bytes + 1), old_load));
    // The same late answer through answer_reply: the buffer is too big to send directly and may
    // not be kept, so the page gets an error instead of a descriptor.
    const Reply late = answer_reply(config().bridge, buffer_of(SliceStore::k_slice_bytes + 1), slices, old_load);
    EXPECT_EQ(late.status, 400);
    EXPECT_EQ(body_text(late), "\"the page that asked is gone\"");
    EXPECT_EQ(slices.kept_count(), 0u);
}

TEST(SliceStore, ThePageCanGiveABufferBack) {
    SliceStore slices;
    const auto descriptor = slices.keep(buffer_of(SliceStore::k_slice_bytes + 1), slices.page_load());
    const std::string id = nlohmann::json::parse(*descriptor)["id"];
    // Giving back needs no slice to have been served. Afterwards the id is unknown, so a second
    // release and a fetch both get the same refusal.
    const Reply released = release_reply(slices, ReleaseRoute{id});
    EXPECT_EQ(released.status, 200);
    EXPECT_EQ(slices.kept_count(), 0u);
    EXPECT_EQ(body_text(release_reply(slices, ReleaseRoute{id})), "\"no such slice\"");
    EXPECT_EQ(body_text(slice_reply(slices, SliceRoute{id, "0"})), "\"no such slice\"");
}

// Uploads, through the replies a shell sends. A body is read from a text, piece by piece, as a shell would.
class Uploads : public testing::Test {
protected:
    static constexpr std::size_t k_piece = UploadStore::k_piece_bytes;
    // Room for three pieces in all, small enough for tests to fill. The fixture is built anew for
    // each test, so each one starts with an empty store.
    UploadStore uploads{3 * k_piece};

    // The reader refers to body without copying it, so the text must outlive the reader. The
    // position is shared, so copies of the reader go on from the same place instead of starting
    // again.
    static BodyReader body_of(const std::string& body) {
        auto at = std::make_shared<std::size_t>(0);
        return [&body, at](std::uint8_t* into, std::size_t room) {
            // Once the text is used up this is 0, which tells the store that the body has ended.
            const std::size_t count = std::min(room, body.size() - *at);
            std::memcpy(into, body.data() + *at, count);
            *at += count;
            return count;
        };
    }
    // The reply's status and body, "200 null" or "400 \"text\"".
    std::string step(UploadRoute::Step kind, std::string_view id, std::string_view index = {},
                     const std::string& body = {}) {
        // Uses the store's load at the time of the call, so a step sent through here always comes
        // from the current page. Tests of late requests call upload_reply themselves.
        const Reply reply = upload_reply(uploads, UploadRoute{kind, id, index}, uploads.page_load(), body_of(body));
        return std::to_string(reply.status) + " " + body_text(reply);
    }
    // Starts an upload of size bytes and answers its id.
    std::string start(std::size_t size) {
        // The size goes as decimal text in the route's id. The id to use from then on comes back
        // in the descriptor, along with the piece size.
        const Reply reply = upload_reply(uploads, UploadRoute{UploadRoute::Step::Start, std::to_string(size), {}},
                                         uploads.page_load(), body_of({}));
        EXPECT_EQ(reply.status, 200) << body_text(reply);
        const auto descriptor = nlohmann::json::parse(body_text(reply));
        EXPECT_EQ(descriptor["piece"], k_piece);
        return descriptor["id"];
    }
    std::string piece(std::string_view id, std::size_t index, const std::string& body) {
        return step(UploadRoute::Step::Piece, id, std::to_string(index), body);
    }
    static std::string content(std::size_t size, std::uint8_t seed = 1) {
        const ByteBuffer bytes = buffer_of(size, seed);
        return {reinterpret_cast<const char*>(bytes.data.get()), size};
    }
};

TEST_F(Uploads, PiecesInAnyOrderMakeTheWholeBuffer) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, k_piece, k_piece + 1, 2 * k_piece + 5}) {
        SCOPED_TRACE(size);
        const std::string id = start(size);
        const std::string whole = content(size, static_cast<std::uint8_t>(size));
        // Rounds up: a size of 2 * k_piece + 5 gives 3 pieces, exactly k_piece gives 1, and 0
        // gives none.
        const std::size_t count = (size + k_piece - 1) / k_piece;
        // Runs from the last piece to the first. The test comes before the decrement, so an empty
        // upload skips the loop and can be taken at once, without any piece.
        for (std::size_t i = count; i-- > 0;) {
            EXPECT_FALSE(uploads.take(id)) << "taken before piece " << i << " came";
            // substr stops at the end of the text, so the last piece is only as long as what
            // remains.
            EXPECT_EQ(piece(id, i, whole.substr(i * k_piece, k_piece)), "200 null");
        }
        auto taken = uploads.take(id);
        ASSERT_TRUE(taken);
        EXPECT_TRUE(test::bytes_text(*taken) == whole);
        EXPECT_FALSE(uploads.take(id)) << "taken twice";
        EXPECT_EQ(uploads.kept_count(), 0u);
    }
}

TEST_F(Uploads, RefusesSizesBeyondTheLimitAndPiecesThatDoNotFit) {
    // 12582913 is 12 MiB plus one byte, beyond three pieces as long as a piece is at most 4 MiB.
    // The texts before it are not plain decimal numbers or do not fit in 64 bits.
    for (const char* size : {"", "x", "-1", "1e3", "12 ", "99999999999999999999999", "12582913"})
        EXPECT_EQ(step(UploadRoute::Step::Start, size).substr(0, 4), "400 ") << size;
    // The real store's limit is the largest document the page holds, 4 GiB.
    UploadStore real;
    // One byte over 4 GiB; held in 32 bits the size would wrap to 1 and be accepted.
    const Reply huge =
        upload_reply(real, UploadRoute{UploadRoute::Step::Start, "4294967297", {}}, real.page_load(), body_of({}));
    EXPECT_EQ(body_text(huge), "\"an upload may not be larger than the largest document\"");

    // Two pieces: number 0 must be full and number 1 must have exactly 10 bytes.
    const std::string id = start(k_piece + 10);
    const std::string tail = content(10);
    const std::string wrong_size = "400 \"a piece of an upload must have 10 bytes\"";
    // Piece 1 comes with 9, 11 and 0 bytes, then 10 fitting bytes come under indexes that name no
    // piece.
    const std::pair<std::string, std::string> pieces[] = {
        {"1", tail.substr(1)}, {"1", tail + "x"}, {"1", ""}, {"2", tail}, {"01x", tail}, {"", tail},
    };
    for (const auto& [index, body] : pieces) {
        const std::string answer = step(UploadRoute::Step::Piece, id, index, body);
        EXPECT_TRUE(answer == wrong_size || answer == "400 \"no such piece of the upload\"") << index << " " << answer;
    }
    EXPECT_EQ(step(UploadRoute::Step::Piece, "99", "0", tail), "400 \"no such upload\"");
    // A refused piece may come again; a received one may not.
    EXPECT_EQ(piece(id, 1, tail), "200 null");
    EXPECT_EQ(piece(id, 1, tail), "400 \"that piece of the upload was sent already\"");
    EXPECT_EQ(piece(id, 0, content(k_piece)), "200 null");
    auto taken = uploads.take(id);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(test::bytes_text(*taken) == content(k_piece) + tail);
}

// A piece is claimed before its body is read. The slow reader uses that moment, between claim and
// completion, to send the same piece again and to try to take the upload.
TEST_F(Uploads, APieceBeingWrittenCannotBeSentTwiceNorTheUploadTaken) {
    const std::string id = start(5);
    const std::string body = "hello";
    bool checked = false;
    const BodyReader rest = body_of(body);
    const BodyReader slow = [&](std::uint8_t* into, std::size_t room) {
        // The reader may be called several times for one body; the checks run on the first call
        // only, before any byte has been delivered.
        if (!checked) {
            checked = true;
            EXPECT_EQ(piece(id, 0, body), "400 \"that piece of the upload was sent already\"");
            EXPECT_FALSE(uploads.take(id));
        }
        return rest(into, room);
    };
    const Reply reply =
        upload_reply(uploads, UploadRoute{UploadRoute::Step::Piece, id, "0"}, uploads.page_load(), slow);
    EXPECT_EQ(reply.status, 200);
    ASSERT_TRUE(uploads.take(id));

    // A body that cannot be read refuses the piece, which may then come again.
    const std::string again = start(5);
    // The exception's text becomes the error reply, and the claim on the piece is given up, or the
    // retry below would be refused as sent already.
    const BodyReader broken = [](std::uint8_t*, std::size_t) -> std::size_t {
        throw std::runtime_error("cannot read the request's body: gone");
    };
    const Reply failed =
        upload_reply(uploads, UploadRoute{UploadRoute::Step::Piece, again, "0"}, uploads.page_load(), broken);
    EXPECT_EQ(body_text(failed), "\"cannot read the request's body: gone\"");
    EXPECT_EQ(piece(again, 0, body), "200 null");
}

// Room is counted by the announced size from the start on, not by the bytes received. With 2 of 3
// pieces' room in use, k_piece + 1 is one byte too many while k_piece fits exactly; after that
// even a single byte is refused.
TEST_F(Uploads, TheUploadsNotYetTakenHoldOneDocumentAtMost) {
    const std::string first = start(2 * k_piece);
    EXPECT_EQ(step(UploadRoute::Step::Start, std::to_string(k_piece + 1)),
              "400 \"the uploads under way already hold the largest document\"");
    const std::string second = start(k_piece);
    EXPECT_EQ(step(UploadRoute::Step::Start, "1").substr(0, 4), "400 ");
    // Given up or taken, an upload leaves its room to the next.
    EXPECT_EQ(step(UploadRoute::Step::Release, first), "200 null");
    EXPECT_EQ(step(UploadRoute::Step::Release, first), "400 \"no such upload\"");
    EXPECT_EQ(piece(first, 0, content(k_piece)), "400 \"no such upload\"");
    // The release freed the room of two pieces, and this start fills it again.
    const std::string third = start(2 * k_piece);
    EXPECT_EQ(piece(second, 0, content(k_piece)), "200 null");
    ASSERT_TRUE(uploads.take(second));
    start(k_piece);
    // Left are the third upload and the one just started; the first was released and the second
    // taken.
    EXPECT_EQ(uploads.kept_count(), 2u);
}

TEST_F(Uploads, ANewPageLoadDropsWhatTheOldOneSent) {
    // Must be read before begin_page_load(), as it is the only way to play the old page's late
    // start below.
    const auto old_load = uploads.page_load();
    const std::string id = start(10);
    const std::string written = start(10);
    // Claims piece 0 directly and leaves it open, as a write under way when the page changes.
    UploadStore::Piece in_flight = uploads.piece(written, "0");
    uploads.begin_page_load();
    EXPECT_EQ(uploads.kept_count(), 0u);
    EXPECT_EQ(piece(id, 0, content(10)), "400 \"no such upload\"");
    EXPECT_FALSE(uploads.take(id));
    // A piece still being written when its page went only lets the buffer go once it ends.
    std::memset(in_flight.data(), 7, in_flight.size());
    in_flight.commit();
    EXPECT_FALSE(uploads.take(written));
    // A start the old page sent, arriving late, keeps nothing.
    const Reply late = upload_reply(uploads, UploadRoute{UploadRoute::Step::Start, "10", {}}, old_load, body_of({}));
    EXPECT_EQ(body_text(late), "\"the page that asked is gone\"");
    EXPECT_EQ(uploads.kept_count(), 0u);
}

TEST(BridgeScript, TheAddressesComeFromTheConfigurationOnly) {
    const auto& bridge = config().bridge;
    const std::string script = bridge_script(bridge);
    // nlohmann::json sorts an object's keys, so the order written here does not matter, but the
    // script must serialise its addresses the same way for the endings to match.
    const nlohmann::json addresses{{"base", bridge.command_base},
                                   {"slicePath", bridge.slice_path},
                                   {"slicesType", bridge.slices_type},
                                   {"uploadPath", bridge.upload_path},
                                   {"fileReader", bridge.file_reader}};
    EXPECT_TRUE(script.ends_with(")(" + addresses.dump() + ");\n")) << script.substr(script.size() - 200);
    // Written once: the script's own text names none of them.
    for (const std::string& value :
         {bridge.command_base, bridge.slices_type, std::string("ipc://"), bridge.file_reader}) {
        if (!value.empty()) {
            EXPECT_EQ(script.find(value), script.rfind(value)) << value;
        }
    }
    BridgeConfig other = bridge;
    other.command_base = "http://ipc.localhost/";
    EXPECT_NE(bridge_script(other).find("\"base\":\"http://ipc.localhost/\""), std::string::npos);
}

// A handler that throws instead of answering still settles the call, with its message where it has one.
TEST(DispatchCall, EveryCallSettlesWhateverTheHandlerDoes) {
    struct Case {
        const char* what;
        Dispatcher handler;
        const char* answer;
    };
    const std::vector<Case> cases = {
        {"answers", [](Call& call, Shell&) { call.respond(JsonResult{"1"}); }, "json 1"},
        {"throws an exception", [](Call&, Shell&) { throw std::runtime_error("disk on fire"); }, "error disk on fire"},
        {"throws something else", [](Call&, Shell&) { throw 42; }, "error the command failed"},
        {"takes the call's responder and throws",
         [](Call& call, Shell&) {
             // The responder is destroyed as the exception leaves the handler. The call must still
             // get its error, so dispatch_call cannot rely on call.respond being there afterwards.
             Responder taken = std::move(call.respond);
             throw std::runtime_error("gone");
         },
         "error gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeShell shell;
        test::RecordedCall recorded;
        dispatch_call(c.handler, recorded.make("open"), shell);
        // only() also fails when there are no answers or more than one, so this checks the count
        // as well as the text.
        EXPECT_EQ(recorded.only(), c.answer);
    }
}

}  // namespace
}  // namespace ovelo
