// The temporary files of saves that never finished: a saver that crashed or was killed while its file still had
// a name left it behind. The next save into the same folder removes them.
#pragma once

#include <time.h>

#include <string>

namespace ovelo {

// Marks fd's file as the temporary file of a save still running (a lock held while fd is open), so that no other
// save takes it for one left behind. Where the file system keeps no locks the file stays unmarked.
void hold_as_live(int fd);

// Removes from folder ("" for the current one) each file that is a save's temporary file by its name, belongs to
// the saver, was last written before started and is held by no running save. What cannot be read or removed
// stays: this is tidying, never a reason for the save to fail.
void remove_stale_temporaries(const std::string& folder, const timespec& started);

}  // namespace ovelo
