#include "host/read_pdf_handover_posix.hpp"

#include "host/error_answer.hpp"
#include "host/io_error.hpp"
#include "host/read_pdf.hpp"
#include "host/readable_file_posix.hpp"

namespace ovelo {

Handover read_pdf_handover(std::string args) {
    try {
        auto target = read_pdf_path(args);
        if (auto* error = std::get_if<ErrorResult>(&target)) return std::move(*error);
        ReadableFile file = open_readable(std::get<std::string>(target));
        // A file the page could never hold is refused here, as the read itself would refuse it.
        if (file.regular && file.size > k_largest_document) return ErrorResult{std::string(too_large_text)};
        if (file.regular) return HandedFile{std::move(file.fd)};
        return read_all(file);
    } catch (...) {
        return error_answer(std::current_exception());
    }
}

}  // namespace ovelo
