// A read-only IStream over one reply's body, so a web-view response reads the bytes where they already are:
// the stream holds the body (a text, a whole buffer, or a view into a kept one) instead of a copy. It is
// agile and locks its position, since the web view reads responses on a thread of its own.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <wrl/client.h>

#include <string>
#include <variant>

#include "host/shell.hpp"
#include "host/slice_store.hpp"

namespace ovelo::win {

using Body = std::variant<std::string, ByteBuffer, BytesView>;

Microsoft::WRL::ComPtr<IStream> make_body_stream(Body body);

}  // namespace ovelo::win
