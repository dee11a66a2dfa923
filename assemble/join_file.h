// The file that a join writes into: a new file of its own beside the target, which takes the
// target's name only when the join is complete. A failed or killed join never leaves a partial file
// under the target's name, and never changes what has that name (nor what a link of that name
// leads to).
#pragma once

#include <cstdint>

#include "assemble_job.h"
#include "win_api.h"

// What the join file's name adds to the target's path: ".join" and one digit. Shorter than a part's
// suffix, so the name fits wherever the start part's name fits, and never the name of a part.
#define JOIN_SUFFIX_LENGTH 6u

// Creates the join file for writing and reading, without sharing, under the first of the names "<target>.join0"
// to "<target>.join9" that no file has; joinPath (room for the target's path plus JOIN_SUFFIX_LENGTH
// characters and the zero) receives its name. INVALID_HANDLE_VALUE when none could be created.
HANDLE CreateJoinFile(const char* targetPath, char* joinPath);

// Ends the join file of a run once the progress window has ended: closes it (a failed close is a
// warning), then moves it onto the target's name when joined is 1, replacing what has that name.
// When the run failed, or the move does (with its error box), the join file is removed. 1 when the
// target holds the complete join. Nothing happens when no join file was created.
uint8_t CompleteJoin(AssembleJob* job, uint8_t joined);
