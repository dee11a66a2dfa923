// A file that is being made carries the mark for deletion until it is complete: the system removes a
// marked file when its handle is closed and when the process ends, however it ends, so neither a
// failure nor a kill leaves a half-made file under a name. The handle needs the DELETE right.
#pragma once

#include <cstdint>

#include "win_api.h"

// Marks the file; 1 when it is marked. A file that cannot be marked is still written, as before.
uint8_t MarkUnfinished(HANDLE file);

// The file is complete: it stays when its handle is closed. 1 when it stays.
uint8_t MarkFinished(HANDLE file);
