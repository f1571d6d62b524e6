// How a save's fully written temporary file takes the destination's place on Windows, apart from the system
// calls it is made of, so that every way they can fail can be tried.
#pragma once

#include <windows.h>

#include <functional>

namespace ovelo {

// Each call answers 0 or the system's error code.
struct SwapCalls {
    std::function<DWORD()> replace;        // ReplaceFileW: the destination by the temporary file
    std::function<DWORD()> move;           // MoveFileExW: the temporary file to the destination's name
    std::function<void(int again)> pause;  // before trying again for the again-th time
};

struct SwapOutcome {
    DWORD error = 0;              // 0 once the new content has the destination's name
    bool keep_temporary = false;  // the temporary file holds the only complete copy left: it must stay
};

// Replaces an existing destination, or moves into a free name. A file that a virus scanner or an indexer holds
// for a moment (a sharing or access error) is tried again a few times, for about a second in all. When
// ReplaceFileW gave up after the destination had gone from its name (1176, 1177), the temporary file is moved
// there instead, and if that fails too it is kept, since the old content may be gone.
SwapOutcome swap_into_place(bool destination_exists, const SwapCalls& calls);

// The pause between tries that swap_into_place is given in the program.
void pause_before_trying_again(int again);

// Calls call until it succeeds (0), fails with an error a held file does not explain, or has been tried again
// eight times (about a second of pauses in the program); answers its last code.
DWORD try_while_held(const std::function<DWORD()>& call, const std::function<void(int again)>& pause);

}  // namespace ovelo
