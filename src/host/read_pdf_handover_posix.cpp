/*
 * Checks the path, opens the file, then hands over a regular file's descriptor or the bytes of
 * anything else. An exception from any of these steps becomes an error answer.
 */
#include "host/read_pdf_handover_posix.hpp"

#include "host/error_answer.hpp"
#include "host/read_pdf.hpp"
#include "host/readable_file_posix.hpp"

namespace ovelo {

Handover read_pdf_handover(std::string args) {
    try {
        auto target = read_pdf_path(args);
        if (auto* error = std::get_if<ErrorResult>(&target)) return std::move(*error);
        ReadableFile file = open_readable(std::get<std::string>(target));
        if (file.regular) return HandedFile{std::move(file.fd)};
        return read_all(file);
    } catch (...) {
        return error_answer(std::current_exception());
    }
}

}  // namespace ovelo
