#include "host/read_pdf.hpp"

#include "host/json_args.hpp"
#include "host/pdf_path.hpp"

namespace ovelo {

std::variant<std::string, ErrorResult> read_pdf_path(std::string& args, const ArgumentNames& names) {
    return pdf_path_argument("read_pdf", args, names);
}

std::variant<std::string, ErrorResult> pdf_path_argument(std::string_view command, std::string& args,
                                                         const ArgumentNames& names) {
    std::string path;
    {
        const StringArgs parsed(command, args, {"path"});
        path = parsed[0];
    }
    if (!is_pdf_path(path)) return ErrorResult{"Not a PDF file"};
    // The system would read only up to the NUL, which may be a file that fails the rule.
    if (path.find('\0') != std::string::npos) return ErrorResult{"path contains a NUL byte"};
    return names.to_open(path);
}

}  // namespace ovelo
