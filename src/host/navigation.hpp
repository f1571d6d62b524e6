// What the window's web view may navigate to. The page never leaves the app origin; ordinary web and mail
// links open in the system's default handler instead; anything else is dropped.
#pragma once

#include <string_view>

namespace ovelo {

enum class Navigation {
    Load,         // let the web view load it
    OpenOutside,  // cancel it and hand the address to the system's default handler
    Drop,         // cancel it
};

// A navigation of any frame of the window. Frames may also load the empty documents about:blank and
// about:srcdoc, which carry nothing from elsewhere. Only a link the user followed opens outside.
Navigation decide_navigation(std::string_view uri, std::string_view app_origin, bool link_clicked);

// A request for a new window never opens one: a web or mail address goes outside, anything else is dropped.
Navigation decide_new_window(std::string_view uri);

// True for the addresses the system's default handler may be given (http, https, mailto, any case).
bool may_open_outside(std::string_view uri);

// True when the main frame committed to something off the app origin and must be sent back to the page.
bool main_frame_must_go_home(std::string_view committed_uri, std::string_view app_origin);

}  // namespace ovelo
