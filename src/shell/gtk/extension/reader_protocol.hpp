// What the window's side and the web process's extension say to each other about read_pdf calls. Only the
// extension asks, and only the window's side answers, each answer being the reply to one question.
#pragma once

namespace ovelo::gtk::reader {

// The question: the call's arguments as the bridge would have posted them (JSON text, GVariant "s").
inline constexpr const char* k_read = "read_pdf";

// The answers.
inline constexpr const char* k_file = "file";    // the reply's descriptor list holds the file, opened for reading
inline constexpr const char* k_bytes = "bytes";  // "ay": the bytes themselves, for a file that is not regular
inline constexpr const char* k_error = "error";  // "s": the text the call is rejected with

// The extension's start-up data: the app page's origin, and the name of the global in which it places the
// reader for the bridge to take.
inline constexpr const char* k_settings_type = "(ss)";

}  // namespace ovelo::gtk::reader
