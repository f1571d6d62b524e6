// The PDF path rule and "pdf" extension forcing on any bytes, against a reference file-name split and the
// invariants forcing must keep; and the text a command-line name is listed as, which the rule judges as it
// judges the name.
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "host/pdf_path.hpp"
#include "host/utf8.hpp"

namespace {

using ovelo::fuzz::require;

// The last component that is neither empty nor ".", unless it is ".." (then none); only "/" separates.
std::optional<std::string> reference_file_name(std::string_view path) {
    // The list starts with one empty component, so back() is valid before the first slash.
    // "/a//b/." splits into "", "a", "", "b" and ".", and the trimming loop then stops at "b".
    std::vector<std::string> components{""};
    for (char c : path) {
        if (c == '/')
            components.emplace_back();
        else
            components.back().push_back(c);
    }
    while (!components.empty() && (components.back().empty() || components.back() == ".")) components.pop_back();
    if (components.empty() || components.back() == "..") return std::nullopt;
    return components.back();
}

bool reference_is_pdf(std::string_view path) {
    const auto name = reference_file_name(path);
    if (!name) return false;
    // The last dot decides, so "a.pdf.txt" has the extension "txt". A dot at index 0, as in
    // ".pdf", belongs to the stem and leaves the name without an extension.
    const auto dot = name->rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string ext = name->substr(dot + 1);
    if (ext.size() != 3) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(ext[0]) == 'p' && lower(ext[1]) == 'd' && lower(ext[2]) == 'f';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view path = ovelo::fuzz::as_text(data, size);
    const std::string shown(path);

    const auto name = ovelo::file_name(path);
    const auto expected_name = reference_file_name(path);
    require(name.has_value() == expected_name.has_value(), "file name presence differs", shown);
    if (name) {
        require(*name == *expected_name, "file name differs", shown);
        require(name->data() >= path.data() && name->data() + name->size() <= path.data() + path.size(),
                "file name does not point into the path", shown);
    }

    const bool passes = ovelo::is_pdf_path(path);
    require(passes == reference_is_pdf(path), "PDF path rule differs from the reference", shown);

    const std::string text = ovelo::text_of_name(path);
    require(ovelo::is_valid_utf8(text), "a name's text is not UTF-8", shown);
    require(!ovelo::is_valid_utf8(path) || text == path, "a UTF-8 name's text differs from it", shown);
    require(ovelo::is_pdf_path(text) == passes, "the rule judges a name's text otherwise", shown);

    const std::string forced = ovelo::force_pdf_extension(path);
    if (passes || !name) {
        require(forced == path, "forcing changed a path it must leave alone", shown + " -> " + forced);
        return 0;
    }
    require(ovelo::is_pdf_path(forced), "forced path fails the rule", shown + " -> " + forced);
    require(forced.ends_with(".pdf"), "forced path does not end in .pdf", shown + " -> " + forced);
    const std::string_view kept = std::string_view(forced).substr(0, forced.size() - 4);
    require(path.starts_with(kept), "forcing changed more than the end of the path", shown + " -> " + forced);
    // What was cut is the old extension (with its dot) and what followed the name, never part of the stem.
    const std::string_view stem = ovelo::file_stem(*name);
    const auto stem_end = static_cast<std::size_t>(stem.data() - path.data()) + stem.size();
    require(kept.size() == stem_end, "forcing did not cut right after the file stem", shown + " -> " + forced);
    require(ovelo::force_pdf_extension(forced) == forced, "forcing twice changed the path again", forced);
    return 0;
}
