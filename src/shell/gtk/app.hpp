// Building and running the GTK application. No toolkit type appears here, so start-up code stays plain.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/config.hpp"
#include "host/shell.hpp"

namespace ovelo::gtk {

class App {
public:
    struct State;
    explicit App(std::unique_ptr<State> state);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Runs the main loop on the calling thread; the windows open when it starts. Returns the exit status
    // once the last window has closed.
    int run();

private:
    std::unique_ptr<State> state_;
};

struct BuildOutcome {
    std::unique_ptr<App> app;  // null on failure
    std::string error;         // why, when app is null
};

// Initialises GTK (without a display this fails, it never aborts), the task pool and the web context.
// dispatch receives every command call on the main thread and answers false for names it does not know.
BuildOutcome build_app(Config config, std::function<bool(Call&, Shell&)> dispatch);

}  // namespace ovelo::gtk
