// What the two programs' progress windows share: starting the worker and waiting for its end. Each
// program keeps its own ProgressDialogProc, bound to its job record and worker.
#pragma once

#include <cstdint>

#include "progress_resource.h"
#include "win_api.h"

// Sets the bar's range and starts the worker with the job. 1 when the worker runs; 0 when the window
// must end at once (the bar is missing or no thread could be made).
uint8_t StartProgressWorker(HWND window, LPTHREAD_START_ROUTINE worker, void* job, HANDLE* thread);
// Busy-waits until the worker thread has ended and closes its handle. 1 with its exit code, 0 when
// the exit code could not be read.
uint8_t WaitForProgressWorker(HANDLE thread, DWORD* exitCode);
