#include "shell/win/request_body.hpp"

#include <algorithm>
#include <stdexcept>

#include "shell/win/com_text.hpp"

namespace ovelo::win {
namespace {

std::runtime_error read_failure(HRESULT hr) {
    return std::runtime_error("cannot read the call's arguments: " + hresult_text(hr));
}

// COM for this thread for as long as it lives, when the thread had none.
class ComForThread {
public:
    ComForThread() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComForThread() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComForThread(const ComForThread&) = delete;
    ComForThread& operator=(const ComForThread&) = delete;

private:
    HRESULT result_;
};

}  // namespace

std::string read_whole_stream(IStream* stream) {
    std::string body;
    if (!stream) return body;
    const auto read_some = [stream](char* into, std::size_t size) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(into, static_cast<ULONG>(std::min(size, k_body_piece)), &got);
        if (FAILED(hr)) throw read_failure(hr);
        return static_cast<std::size_t>(got);
    };
    // Sized from the stream's length when it tells one, so the common case reads straight into place.
    STATSTG stat{};
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) body.resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
    std::size_t used = 0;
    for (;;) {
        if (used < body.size()) {
            const std::size_t got = read_some(body.data() + used, body.size() - used);
            if (got == 0) break;
            used += got;
            continue;
        }
        // Full: probe for more before growing, so a stream of the length it told is never copied.
        char probe[4096];
        const std::size_t got = read_some(probe, sizeof probe);
        if (got == 0) break;
        body.resize(std::max(body.size() * 2, used + k_body_chunk));
        std::copy(probe, probe + got, body.data() + used);
        used += got;
    }
    body.resize(used);
    return body;
}

RequestBody::RequestBody(IStream* stream) {
    if (!stream) return;
    const HRESULT hr = CoMarshalInterThreadInterfaceInStream(IID_IStream, stream, &marshalled_);
    if (FAILED(hr)) throw read_failure(hr);
}

RequestBody::~RequestBody() {
    if (!marshalled_) return;
    CoReleaseMarshalData(marshalled_);
    marshalled_->Release();
}

std::string RequestBody::read() {
    if (!marshalled_) return {};
    const ComForThread com;
    IStream* stream = nullptr;
    const HRESULT hr = CoGetInterfaceAndReleaseStream(marshalled_, IID_IStream, reinterpret_cast<void**>(&stream));
    marshalled_ = nullptr;  // released by the call, whether it succeeded or not
    if (FAILED(hr)) throw read_failure(hr);
    try {
        std::string body = read_whole_stream(stream);
        stream->Release();
        return body;
    } catch (...) {
        stream->Release();
        throw;
    }
}

}  // namespace ovelo::win
