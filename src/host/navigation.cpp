/*
 * Sorts an address into load, open outside or drop. Both decisions share one scheme list, but a
 * navigation is compared with the app origin first, so the app's own http links stay inside.
 */
#include "host/navigation.hpp"

#include "host/ascii.hpp"
#include "host/uri.hpp"

namespace ovelo {

bool may_open_outside(std::string_view uri) {
    const auto scheme = split_uri(uri).scheme;
    // Without a scheme there is nothing to match, so the address is refused.
    if (!scheme) return false;
    return ascii_iequals(*scheme, "http") || ascii_iequals(*scheme, "https") || ascii_iequals(*scheme, "mailto");
}

Navigation decide_navigation(std::string_view uri, std::string_view app_origin, bool link_clicked) {
    if (origin_of(uri) == app_origin || uri == "about:blank" || uri == "about:srcdoc") return Navigation::Load;
    return link_clicked && may_open_outside(uri) ? Navigation::OpenOutside : Navigation::Drop;
}

Navigation decide_new_window(std::string_view uri) {
    return may_open_outside(uri) ? Navigation::OpenOutside : Navigation::Drop;
}

bool main_frame_must_go_home(std::string_view committed_uri, std::string_view app_origin) {
    return origin_of(committed_uri) != app_origin;
}

}  // namespace ovelo
