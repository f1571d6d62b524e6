#include "host/file_swap_win.hpp"

namespace ovelo {
namespace {

constexpr int k_tries_again = 8;

// What a program that has the file open for a moment causes.
bool may_pass(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

}  // namespace

DWORD try_while_held(const std::function<DWORD()>& call, const std::function<void(int again)>& pause) {
    DWORD error = call();
    for (int again = 1; again <= k_tries_again && may_pass(error); ++again) {
        pause(again);
        error = call();
    }
    return error;
}

SwapOutcome swap_into_place(bool destination_exists, const SwapCalls& calls) {
    if (destination_exists) {
        const DWORD error = try_while_held(calls.replace, calls.pause);
        if (error == 0) return {};
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            // The old file has left the name (deleted, or renamed to one we do not know): only the temporary
            // file is sure to hold a whole document.
            const DWORD moved = try_while_held(calls.move, calls.pause);
            return {moved, moved != 0};
        }
        // Anything else left the old file as it was, except a destination that vanished meanwhile.
        if (error != ERROR_FILE_NOT_FOUND) return {error, false};
    }
    return {try_while_held(calls.move, calls.pause), false};
}

void pause_before_trying_again(int again) { Sleep(static_cast<DWORD>(25 * again)); }

}  // namespace ovelo
