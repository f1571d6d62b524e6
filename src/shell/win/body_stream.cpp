#include "shell/win/body_stream.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "shell/win/com_object.hpp"

namespace ovelo::win {
namespace {

// The body, whichever kind it is, with where its bytes are. Shared by a stream and its clones.
class HeldBody {
public:
    explicit HeldBody(Body body) : body_(std::move(body)) {
        // Looks at body_, not the parameter, whose contents have just been moved out; the kind
        // held picks the overload of locate.
        std::visit([this](const auto& held) { locate(held); }, body_);
    }
    HeldBody(const HeldBody&) = delete;  // data_ may point into body_ itself (a short text)
    HeldBody& operator=(const HeldBody&) = delete;
    const std::uint8_t* data() const { return data_; }
    std::uint64_t size() const { return size_; }

private:
    void locate(const std::string& text) {
        data_ = reinterpret_cast<const std::uint8_t*>(text.data());
        size_ = text.size();
    }
    void locate(const ByteBuffer& buffer) {
        data_ = buffer.data.get();
        size_ = buffer.size;
    }
    void locate(const BytesView& view) {
        data_ = view.data;
        size_ = view.size;
    }

    Body body_;
    const std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
};

// The stream aggregates the free-threaded marshaler, so handed to another apartment it arrives as itself and
// the web view reads it there without waiting for the UI thread; the agile marker alone does not stop COM
// from making a proxy of it.
class BodyStream final : public ComObject<IStream, &IID_ISequentialStream, &IID_IAgileObject> {
public:
    BodyStream(std::shared_ptr<const HeldBody> body, std::uint64_t position)
        : body_(std::move(body)), position_(position) {
        if (FAILED(CoCreateFreeThreadedMarshaler(static_cast<IUnknown*>(this), &marshaler_))) marshaler_ = nullptr;
    }
    ~BodyStream() override {
        if (marshaler_) marshaler_->Release();
    }

    // ISequentialStream: S_FALSE when fewer bytes than asked for are left, as the end of a stream reads.
    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG size, ULONG* read) override {
        if (!into && size > 0) return STG_E_INVALIDPOINTER;
        std::lock_guard lock(mutex_);
        // The test keeps the unsigned subtraction from wrapping when a seek has gone past the end.
        // With 10 bytes, position 8 and size 4, left is 2, so 2 bytes are copied, the position
        // becomes 10 and S_FALSE is returned.
        const std::uint64_t left = position_ < body_->size() ? body_->size() - position_ : 0;
        // min works in 64 bits, so a remainder above 4 GiB is cut to size before the narrowing
        // cast.
        const auto count = static_cast<ULONG>(std::min<std::uint64_t>(size, left));
        if (count > 0) std::memcpy(into, body_->data() + position_, count);
        position_ += count;
        if (read) *read = count;
        return count == size ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
        if (written) *written = 0;
        return STG_E_ACCESSDENIED;
    }

    // IStream. Seeking past the end is allowed (reads there give nothing); before the start is not.
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* new_position) override {
        std::lock_guard lock(mutex_);
        std::int64_t base = 0;
        switch (origin) {
            case STREAM_SEEK_SET:
                base = 0;
                break;
            case STREAM_SEEK_CUR:
                base = static_cast<std::int64_t>(position_);
                break;
            case STREAM_SEEK_END:
                base = static_cast<std::int64_t>(body_->size());
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        std::int64_t target = 0;
        // A refused seek leaves the position alone. From the end of 10 bytes, a move of -3 gives
        // 7, while -11 gives -1 and is refused.
        if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0) return STG_E_INVALIDFUNCTION;
        position_ = static_cast<std::uint64_t>(target);
        if (new_position) new_position->QuadPart = position_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override {
        if (!target) return STG_E_INVALIDPOINTER;
        std::lock_guard lock(mutex_);
        const std::uint64_t left = position_ < body_->size() ? body_->size() - position_ : 0;
        std::uint64_t to_copy = std::min<std::uint64_t>(size.QuadPart, left);
        std::uint64_t copied = 0;
        HRESULT result = S_OK;
        while (to_copy > 0) {
            // Write takes a 32-bit count, so a large body goes in pieces of at most 1 GiB: 2.5 GiB
            // as 1, 1 and 0.5.
            const auto chunk = static_cast<ULONG>(std::min<std::uint64_t>(to_copy, 1u << 30));
            ULONG done = 0;
            result = target->Write(body_->data() + position_ + copied, chunk, &done);
            // Counted before the failure check, so the position moves past whatever the target
            // reports it took.
            copied += done;
            to_copy -= done;
            // A target that reports success yet takes nothing would otherwise keep this loop
            // running forever.
            if (FAILED(result) || done == 0) break;
        }
        position_ += copied;
        if (read) read->QuadPart = copied;
        if (written) written->QuadPart = copied;
        // A short copy without an error is still S_OK; the caller learns of it from the counts.
        return FAILED(result) ? result : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }  // nothing is ever written
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = body_->size();
        stat->grfMode = STGM_READ | STGM_SHARE_DENY_NONE;
        return S_OK;
    }
    // A clone reads the same bytes with a position of its own, starting where this one is.
    HRESULT STDMETHODCALLTYPE Clone(IStream** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        // The lock keeps position_ steady while it is copied; the clone starts with one reference,
        // which the caller then owns.
        std::lock_guard lock(mutex_);
        *out = new BodyStream(body_, position_);
        return S_OK;
    }

protected:
    HRESULT query_more(REFIID iid, void** out) override {
        if (iid == IID_IMarshal && marshaler_) return marshaler_->QueryInterface(iid, out);
        return E_NOINTERFACE;
    }

private:
    IUnknown* marshaler_ = nullptr;  // the free-threaded marshaler, aggregated: its IUnknown is ours alone
    std::shared_ptr<const HeldBody> body_;
    std::mutex mutex_;
    std::uint64_t position_;
};

}  // namespace

Microsoft::WRL::ComPtr<IStream> make_body_stream(Body body) {
    Microsoft::WRL::ComPtr<IStream> stream;
    adopt(stream, new BodyStream(std::make_shared<const HeldBody>(std::move(body)), 0));
    return stream;
}

}  // namespace ovelo::win
