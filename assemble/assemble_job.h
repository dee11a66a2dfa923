// The assemble worker and the record that the assemble program hands it.
#pragma once

#include <cstdint>

#include "win_api.h"

struct AssembleJob {
    uint64_t totalSize;   // the start part's sourceSize: size of the joined file
    uint32_t partSize;    // the start part's size, header included
    uint32_t partCount;
    HANDLE target;        // null until the worker has created the target after its checking pass
    const char* targetPath;  // the joined file's path: the start part's path without ".pz00000"
    uint32_t bufferSize;  // 1 .. partSize - 17
    uint8_t* buffer;
    char* partPath;       // the start part's path; its last five characters are rewritten per part
    HWND window;          // the progress window, set before the worker starts
};

// Thread routine: checks parts 1..n-1 against the start part, creates the target only when all of
// them passed (so a refused series leaves an existing file of that name alone), then joins parts
// 0..n-1 into it. Posts WM_WORKER_DONE and ends with exit code 1 on success, 0 on failure. The
// program closes job->target when it is not null.
DWORD WINAPI AssembleWorker(LPVOID job);
