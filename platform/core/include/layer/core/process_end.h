// The end of the process from outside (a stop signal), as clean as Windows' end of a process: the
// program's threads go on until each waits (for a message, an answer or the person) or comes to a file
// transfer, which then holds it for good. Then no thread of the program stands between two of its
// steps, and the process may end: a file being made carries the mark for deletion, so it goes.
#pragma once

#include <vector>

#include "layer/core/types.h"

// The calling thread runs the program's code: its main thread, or one made by CreateThread.
void ProgramThreadBegins(DWORD threadId);
void ProgramThreadEnds(void);

struct ProgramThread {
    DWORD id;
    bool held;  // stopped for good at a file transfer
};
std::vector<ProgramThread> ProgramThreads(void);

// From the moment the end begins, a program thread that comes to a file transfer stays there.
void BeginProcessEnd(void);
bool ProcessEnding(void);
void HoldIfEnding(void);
