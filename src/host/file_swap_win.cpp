#include "host/file_swap_win.hpp"

namespace ovelo {
namespace {

constexpr int k_tries_again = 8;

// What a program that has the file open for a moment causes.
bool may_pass(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

DWORD with_tries(const std::function<DWORD()>& call, const SwapCalls& calls) {
    DWORD error = call();
    for (int again = 1; again <= k_tries_again && may_pass(error); ++again) {
        calls.pause(again);
        error = call();
    }
    return error;
}

}  // namespace

SwapOutcome swap_into_place(bool destination_exists, const SwapCalls& calls) {
    if (destination_exists) {
        const DWORD error = with_tries(calls.replace, calls);
        if (error == 0) return {};
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            // The old file has left the name (deleted, or renamed to one we do not know): only the temporary
            // file is sure to hold a whole document.
            const DWORD moved = with_tries(calls.move, calls);
            return {moved, moved != 0};
        }
        // Anything else left the old file as it was, except a destination that vanished meanwhile.
        if (error != ERROR_FILE_NOT_FOUND) return {error, false};
    }
    return {with_tries(calls.move, calls), false};
}

void pause_before_trying_again(int again) { Sleep(static_cast<DWORD>(25 * again)); }

}  // namespace ovelo
