// The toolkit's theme, parsed once the page's process has started.
//
// The toolkit parses its theme's style sheet, some 20 ms of the main thread, when it first needs a style. The first
// widget made is the web view, and the page's process starts only once the web view loads its page: parsed then, the
// theme held that process back. So the toolkit starts under an empty theme of our own, and parses the theme it would
// have chosen right after that process has started, before the window is shown.
#pragma once

namespace ovelo::gtk {

// Has the toolkit start under the empty theme, unless the user names a theme. Writes the environment, so it runs
// before any thread starts, and before the toolkit does.
void start_under_empty_theme();

// Once the toolkit has started: makes its settings, which take the empty theme, and takes the theme's name out of
// the environment again, so that no process started from here on inherits it.
void settle_empty_theme();

// Has the toolkit parse the theme it would have parsed at its start. Later calls do nothing.
void load_chosen_theme();

}  // namespace ovelo::gtk
