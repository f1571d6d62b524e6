// The one entry every window shell offers start-up. Each backend (src/shell/<name>/) defines build_app, and
// the build links exactly one, so start-up names no toolkit.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/config.hpp"
#include "host/shell.hpp"

namespace ovelo {

class App {
public:
    virtual ~App() = default;
    // Runs the event loop on the calling thread; the windows open when it starts. Returns once the last
    // window has closed, with nothing, or at once with the reason when the windows could not be opened.
    virtual std::optional<std::string> run() = 0;
};

struct BuildOutcome {
    std::unique_ptr<App> app;  // null on failure
    std::string error;         // why, when app is null
};

// Prepares the toolkit (without a display this fails, it never aborts), the task pool and the web view's
// context. dispatch receives every command call on the main thread.
BuildOutcome build_app(Config config, Dispatcher dispatch);

}  // namespace ovelo
