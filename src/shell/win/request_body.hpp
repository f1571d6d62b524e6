// A command request's body: taken from the web view on the UI thread and read on a pool thread, so a body of
// hundreds of MB never stalls the window. The web view's stream lives in the UI thread's apartment, so it
// travels marshalled; a free-threaded stream arrives as itself.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstddef>
#include <string>

namespace ovelo::win {

// The least a body grows by when the stream holds more than it announced (or announced nothing).
inline constexpr std::size_t k_body_chunk = 1u << 20;

// The most one read asks the stream for: a marshalled stream's read is served by the UI thread, which a
// piece of this size holds up for a moment only.
inline constexpr std::size_t k_body_piece = 2u << 20;

// Everything stream gives until its end, in the thread's own apartment. Throws std::runtime_error.
std::string read_whole_stream(IStream* stream);

class RequestBody {
public:
    // UI thread. A null stream is an empty body. Throws std::runtime_error when it cannot be marshalled.
    explicit RequestBody(IStream* stream);
    ~RequestBody();
    RequestBody(const RequestBody&) = delete;
    RequestBody& operator=(const RequestBody&) = delete;

    // Once, on a thread other than the UI thread: the whole body. Throws std::runtime_error.
    std::string read();

private:
    IStream* marshalled_ = nullptr;
};

}  // namespace ovelo::win
