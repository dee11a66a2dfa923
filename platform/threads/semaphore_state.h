// The state behind a semaphore handle, and the wait that WaitForSingleObject makes on it.
#pragma once

#include <condition_variable>
#include <mutex>

#include "layer/threads/threads.h"

struct SemaphoreState {
    std::mutex lock;
    std::condition_variable raised;
    LONG count = 0;
    LONG maximum = 0;
};

// Waits until the count is above 0 and takes one; WAIT_TIMEOUT when milliseconds pass first.
DWORD WaitForSemaphore(SemaphoreState* state, DWORD milliseconds);
