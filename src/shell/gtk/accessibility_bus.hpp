// The session's accessibility bus, started early.
#pragma once

namespace ovelo::gtk {

// Asks the session for its accessibility bus on a thread of its own, so that a bus the session starts on
// demand is up by the time the web view asks for it. Does nothing where the user has named the bus. The thread
// reads the environment: it starts once the program has written it.
void wake_accessibility_bus();

}  // namespace ovelo::gtk
