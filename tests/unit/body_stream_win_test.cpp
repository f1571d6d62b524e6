// The IStream a response reads its body from: every kind of body, reads across its end, seeking, its length,
// copying into another stream and clones.
#include "shell/win/body_stream.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ovelo::win {
namespace {

using Microsoft::WRL::ComPtr;

// The i / 251 term shifts the sequence, which would otherwise repeat every 256 bytes. Bytes 0, 256
// and 4096 come out as 0, 1 and 16, so a block read from the wrong offset does not pass for the
// right one.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

ByteBuffer buffer_of(const std::string& bytes) {
    ByteBuffer buffer{std::make_unique<std::uint8_t[]>(bytes.size()), bytes.size()};
    std::copy(bytes.begin(), bytes.end(), buffer.data.get());
    return buffer;
}

// Reads in requests of `request` bytes until a short read; checks each answer's code against its count.
std::string read_in(IStream* stream, ULONG request) {
    // The request must be at least 1: with 0 no read would ever count as short and the loop would
    // not end.
    std::string got;
    std::vector<char> into(request);
    for (;;) {
        // A value no request here returns, so a Read that leaves the count unset is noticed.
        ULONG read = 12345;
        const HRESULT hr = stream->Read(into.data(), request, &read);
        EXPECT_TRUE(hr == S_OK || hr == S_FALSE);
        EXPECT_EQ(hr == S_OK, read == request) << "S_OK exactly when the whole request was read";
        got.append(into.data(), read);
        // When the length is a multiple of the request, the end shows only in one more read: 4096
        // bytes by 4096 give S_OK with 4096, then S_FALSE with 0.
        if (read < request) return got;
    }
}

// A move of zero from the current place reports the position without changing it.
std::uint64_t position_of(IStream* stream) {
    ULARGE_INTEGER position{};
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position), S_OK);
    return position.QuadPart;
}

TEST(BodyStream, ReadsEveryBodyKindWholeInRequestsAroundItsLength) {
    constexpr std::size_t k = 4096;
    for (const std::size_t size : {std::size_t(0), std::size_t(1), k - 1, k, k + 1, 3 * k, 3 * k + 1}) {
        const std::string bytes = pattern(size);
        // The two extra bytes on each side would turn up in the result if the stream ignored the
        // view's start or ran past its size.
        auto shared = std::make_shared<const ByteBuffer>(buffer_of("xx" + bytes + "yy"));
        std::vector<Body> bodies;
        bodies.emplace_back(bytes);
        bodies.emplace_back(buffer_of(bytes));
        bodies.emplace_back(BytesView{shared, shared->data.get() + 2, size});  // a view inside a kept buffer
        for (auto& body : bodies) {
            // Taken before the body is moved from; it only names the kind in a failure message.
            const auto kind = body.index();
            ComPtr<IStream> stream = make_body_stream(std::move(body));
            for (const ULONG request : {ULONG(1), ULONG(k - 1), ULONG(k), ULONG(k + 1), ULONG(10 * k)}) {
                // One stream serves all request sizes, and each round leaves it at its end, so it
                // has to be rewound first.
                ASSERT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
                EXPECT_EQ(read_in(stream.Get(), request), bytes) << size << " by " << request << ", kind " << kind;
                // At the end every further read gives nothing.
                char more;
                ULONG read = 1;
                EXPECT_EQ(stream->Read(&more, 1, &read), S_FALSE);
                EXPECT_EQ(read, 0u);
            }
            STATSTG stat{};
            // STATFLAG_NONAME asks for no name, so there is no string for the caller to free.
            ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
            EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
            EXPECT_EQ(stat.cbSize.QuadPart, size);
        }
    }
}

TEST(BodyStream, SeeksFromEachOriginButNeverBeforeTheStart) {
    const std::string bytes = pattern(1000);
    ComPtr<IStream> stream = make_body_stream(bytes);
    // Passes no place for the new position, which also checks that Seek accepts null there;
    // position_of looks at the result separately.
    const auto seek = [&](std::int64_t move, DWORD origin) {
        LARGE_INTEGER distance;
        distance.QuadPart = move;
        return stream->Seek(distance, origin, nullptr);
    };
    EXPECT_EQ(seek(10, STREAM_SEEK_SET), S_OK);
    EXPECT_EQ(position_of(stream.Get()), 10u);
    EXPECT_EQ(seek(5, STREAM_SEEK_CUR), S_OK);
    EXPECT_EQ(position_of(stream.Get()), 15u);
    EXPECT_EQ(read_in(stream.Get(), 4096), bytes.substr(15));
    // Distances from the end count forwards, so -3 in 1000 bytes lands on 997.
    EXPECT_EQ(seek(-3, STREAM_SEEK_END), S_OK);
    EXPECT_EQ(read_in(stream.Get(), 4096), bytes.substr(997));
    // Past the end is a place to be, with nothing to read there.
    EXPECT_EQ(seek(50, STREAM_SEEK_END), S_OK);
    EXPECT_EQ(position_of(stream.Get()), 1050u);
    EXPECT_EQ(read_in(stream.Get(), 16), "");
    // Before the start is refused and leaves the position alone.
    EXPECT_EQ(seek(-1, STREAM_SEEK_SET), STG_E_INVALIDFUNCTION);
    // From 1050 this would be -1, one byte before the start.
    EXPECT_EQ(seek(-1051, STREAM_SEEK_CUR), STG_E_INVALIDFUNCTION);
    // The sum does not fit a signed 64-bit number; it must be refused, not wrapped round to some
    // other position.
    EXPECT_EQ(seek(INT64_MAX, STREAM_SEEK_CUR), STG_E_INVALIDFUNCTION);
    // 7 is none of the three origins.
    EXPECT_EQ(seek(0, 7), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(position_of(stream.Get()), 1050u);
}

TEST(BodyStream, IsReadOnly) {
    ComPtr<IStream> stream = make_body_stream(std::string("abc"));
    // Starts nonzero to show that a refused Write still reports that nothing was written.
    ULONG written = 7;
    EXPECT_EQ(stream->Write("x", 1, &written), STG_E_ACCESSDENIED);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(stream->SetSize(ULARGE_INTEGER{}), STG_E_ACCESSDENIED);
    EXPECT_EQ(read_in(stream.Get(), 10), "abc");
}

TEST(BodyStream, CopiesTheRestIntoAnotherStream) {
    const std::string bytes = pattern(100000);
    ComPtr<IStream> stream = make_body_stream(bytes);
    LARGE_INTEGER start;
    // Starting at 1000 shows that the copy begins at the current position: 99000 of the 100000
    // bytes must arrive.
    start.QuadPart = 1000;
    ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    ComPtr<IStream> target;
    // TRUE makes the target free its memory with its last reference.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &target), S_OK);
    ULARGE_INTEGER all;
    // More than any body holds, meaning everything up to the end. Running out of bytes first still
    // counts as S_OK.
    all.QuadPart = UINT64_MAX;
    ULARGE_INTEGER read{}, written{};
    ASSERT_EQ(stream->CopyTo(target.Get(), all, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, bytes.size() - 1000);
    EXPECT_EQ(written.QuadPart, bytes.size() - 1000);
    // Copying moves the source's position just as reading does.
    EXPECT_EQ(position_of(stream.Get()), bytes.size());
    // The system's stream: read back whole, as its own end codes are its own.
    STATSTG stat{};
    ASSERT_EQ(target->Stat(&stat, STATFLAG_NONAME), S_OK);
    std::string copy(static_cast<std::size_t>(stat.cbSize.QuadPart), '\0');
    ASSERT_EQ(target->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
    ULONG got = 0;
    target->Read(copy.data(), static_cast<ULONG>(copy.size()), &got);
    EXPECT_EQ(got, copy.size());
    EXPECT_EQ(copy, bytes.substr(1000));
}

TEST(BodyStream, ClonesShareTheBytesButNotThePosition) {
    const std::string bytes = pattern(5000);
    ComPtr<IStream> stream = make_body_stream(bytes);
    LARGE_INTEGER at;
    at.QuadPart = 100;
    ASSERT_EQ(stream->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
    ComPtr<IStream> clone;
    ASSERT_EQ(stream->Clone(&clone), S_OK);
    stream.Reset();  // the clone keeps the body alive on its own
    // The clone starts where the original stood when it was made, not at 0.
    EXPECT_EQ(position_of(clone.Get()), 100u);
    EXPECT_EQ(read_in(clone.Get(), 4096), bytes.substr(100));
}

TEST(BodyStream, IsAgileAndReadsFromAnyThread) {
    const std::string bytes = pattern(1 << 20);
    ComPtr<IStream> stream = make_body_stream(bytes);
    ComPtr<IUnknown> agile;
    // IAgileObject has no methods; answering to it tells COM that the pointer may be used from any
    // apartment without a proxy. The query for IPersist shows that the stream does not simply say
    // yes to every interface.
    EXPECT_EQ(stream->QueryInterface(IID_IAgileObject, &agile), S_OK);
    ComPtr<IUnknown> other;
    EXPECT_EQ(stream->QueryInterface(IID_IPersist, &other), E_NOINTERFACE);
    // Several readers at once each get whole requests: none sees a torn position.
    std::vector<std::thread> readers;
    // Created at full size before the threads start, because each of them keeps a reference to its
    // own element.
    std::vector<std::string> parts(8);
    for (auto& part : parts) {
        readers.emplace_back([&stream, &part] {
            std::vector<char> into(4096);
            for (;;) {
                ULONG read = 0;
                stream->Read(into.data(), static_cast<ULONG>(into.size()), &read);
                if (read == 0) return;
                part.append(into.data(), read);
            }
        });
    }
    for (auto& reader : readers) reader.join();
    // Which reader gets which block is up to the scheduler, so the contents cannot be compared in
    // order. The sum still shows a race: a block handed out twice makes it too large, a skipped
    // one too small.
    std::size_t total = 0;
    for (const auto& part : parts) total += part.size();
    EXPECT_EQ(total, bytes.size());
}

}  // namespace
}  // namespace ovelo::win
