// A command's request body: read whole from a stream of any length, also one that tells no length or a wrong
// one, and carried to a pool thread from the thread that took it.
#include "shell/win/request_body.hpp"

#include <gtest/gtest.h>
#include <wrl/client.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "shell/win/com_object.hpp"

namespace ovelo::win {
namespace {

using Microsoft::WRL::ComPtr;

// Gives 'a' and 'n' by turns, since i * 13 modulo 26 is 0 for even i and 13 for odd i. The same
// size yields the same text, so a test can compare against its own copy.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 13) % 26);
    return bytes;
}

// A stream over bytes that announces `announced` as its length (as a stream may, wrongly) and gives at most
// `most` bytes a read; it can be made to fail after some bytes.
class FakeStream final : public ComObject<IStream, &IID_ISequentialStream, &IID_IAgileObject> {
public:
    FakeStream(std::string bytes, std::uint64_t announced, ULONG most, bool stat_works, std::size_t fail_after)
        : bytes_(std::move(bytes)),
          announced_(announced),
          most_(most),
          stat_works_(stat_works),
          fail_after_(fail_after) {}

    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG size, ULONG* read) override {
        // Checked before anything is copied and against the bytes already given: with fail_after
        // 3000 the read that reaches 3000 still succeeds, and the one after it fails.
        if (at_ >= fail_after_) return E_UNEXPECTED;
        // The subtraction cannot wrap, as at_ grows by no more than what is left. At the end count
        // is 0.
        const std::size_t count = std::min<std::size_t>({size, most_, bytes_.size() - at_});
        std::copy_n(bytes_.data() + at_, count, static_cast<char*>(into));
        at_ += count;
        *read = static_cast<ULONG>(count);
        // S_FALSE means fewer bytes than asked, not the end: a request for 4096 with most_ at 1000
        // gets 1000 bytes and S_FALSE while more remain. A reader that stopped there would lose
        // the rest.
        return count == size ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (!stat_works_) return E_NOTIMPL;
        *stat = STATSTG{};
        // The other fields stay zero, so the name pointer is null and the caller has nothing to
        // free.
        stat->cbSize.QuadPart = announced_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    std::string bytes_;
    std::uint64_t announced_;
    ULONG most_;
    bool stat_works_;
    std::size_t fail_after_;
    // Moves only forward, as Seek is not implemented; a stream can be read once, so every check
    // makes a new one.
    std::size_t at_ = 0;
};

// The defaults set no limit on a read, let Stat work and put the failure out of reach.
ComPtr<IStream> fake(std::string bytes, std::uint64_t announced, ULONG most = ULONG(-1), bool stat_works = true,
                     std::size_t fail_after = SIZE_MAX) {
    ComPtr<IStream> stream;
    adopt(stream, new FakeStream(std::move(bytes), announced, most, stat_works, fail_after));
    return stream;
}

TEST(RequestBody, ReadsStreamsWholeAroundTheGrowthStep) {
    constexpr std::size_t chunk = k_body_chunk;
    // Empty, one byte, both sides of 4096 and of k_body_chunk, and a size that needs more than two
    // chunks.
    for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(4095), std::size_t(4096),
                                   std::size_t(4097), chunk - 1, chunk, chunk + 1, 2 * chunk + 3}) {
        const std::string bytes = pattern(size);
        EXPECT_EQ(read_whole_stream(fake(bytes, size).Get()), bytes) << size << ", told its length";
        EXPECT_EQ(read_whole_stream(fake(bytes, 0, ULONG(-1), false).Get()), bytes) << size << ", told nothing";
        // Size 1 announces 0 and size 4097 announces 2048, so the announced length can be a hint
        // but not the place to stop.
        EXPECT_EQ(read_whole_stream(fake(bytes, size / 2).Get()), bytes) << size << ", told too little";
        EXPECT_EQ(read_whole_stream(fake(bytes, size + 100).Get()), bytes) << size << ", told too much";
        EXPECT_EQ(read_whole_stream(fake(bytes, size, 1000).Get()), bytes) << size << ", in short reads";
    }
    EXPECT_EQ(read_whole_stream(nullptr), "");
}

TEST(RequestBody, AFailingReadIsTheCallsError) {
    try {
        read_whole_stream(fake(pattern(10000), 10000, 1000, true, 3000).Get());
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // rfind from position 0 can match only at the start, so this checks the prefix and leaves
        // the reason after it open.
        EXPECT_EQ(std::string(e.what()).rfind("cannot read the call's arguments: ", 0), 0u) << e.what();
    }
}

TEST(RequestBody, TravelsFromTheThreadThatTookItToAnother) {
    // A single-threaded apartment gets calls from other threads through its message queue, which
    // is why the loop below must run.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    const std::string bytes = pattern(3 * k_body_chunk + 17);
    ComPtr<IStream> source;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &source), S_OK);
    ULONG written = 0;
    ASSERT_EQ(source->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    // Writing left the position at the end, where a read would find nothing.
    ASSERT_EQ(source->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
    {
        RequestBody body(source.Get());
        std::string read;
        std::atomic<bool> done{false};
        // The thread uses body, read and done by reference, so it must be joined before this block
        // ends.
        std::thread pool([&] {
            read = body.read();
            done = true;
        });
        // Meanwhile this thread serves its apartment, as the UI thread's loop does: a stream that lives here
        // is read through it.
        while (!done) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            // Yields between rounds so that waiting does not take a whole core.
            Sleep(1);
        }
        // Joined only once done is set: blocking here earlier would stop the message loop, and a
        // read that needs this thread could wait forever.
        pool.join();
        EXPECT_EQ(read, bytes);
    }
    // One that is never read gives its marshalled stream back.
    { RequestBody unread(source.Get()); }
    EXPECT_EQ(RequestBody(nullptr).read(), "");
    CoUninitialize();
}

}  // namespace
}  // namespace ovelo::win
