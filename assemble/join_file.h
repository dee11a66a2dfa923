// The file that a join writes into: a new file of its own beside the target, which takes the
// target's name only when the join is complete. While it is written it carries the mark for deletion,
// so that no failure and no kill leaves it behind; a failed or killed join never leaves a partial file
// under the target's name, and never changes what has that name (nor what a link of that name leads
// to). A replaced target's access list and attributes pass to the join file before it takes the name.
#pragma once

#include <cstdint>

#include "assemble_job.h"
#include "win_api.h"

// What the join file's name adds to the target's path: ".join" and one digit. Shorter than a part's
// suffix, so the name fits wherever the start part's name fits, and never the name of a part.
#define JOIN_SUFFIX_LENGTH 6u

// 1 when a join may take the target's name: no file has it, or one that this process may write
// (neither read-only nor a folder, nor held open by another program). Asked before the series is
// checked, as creating the target would have refused it then.
uint8_t TargetMayBeReplaced(const char* targetPath);

// Creates the join file for reading and writing, without sharing, under the first of the names
// "<target>.join0" to "<target>.join9" that no file has, and marks it for deletion; joinPath (room for
// the target's path plus JOIN_SUFFIX_LENGTH characters and the zero) receives its name, marked
// whether the mark holds. INVALID_HANDLE_VALUE when none could be created; when other files have all
// ten names, a debug line names them.
HANDLE CreateJoinFile(const char* targetPath, char* joinPath, uint8_t* marked);

// Ends the join file of a run once the progress window has ended. When joined is 1 it takes over
// what the replaced target lets others do, loses its mark, is closed and moved onto the target's
// name; a join file that cannot take the name is removed, with the error box. Otherwise it is
// closed, and so removed. A failed close is a warning. 1 when the target holds the complete join.
// Nothing happens when no join file was created.
uint8_t CompleteJoin(AssembleJob* job, uint8_t joined);
