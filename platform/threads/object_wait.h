// The waits of WaitForSingleObject: on a condition, until what it waits for holds or its time has
// passed. A program thread that waits is looked at by the end of the process from outside
// (process_end.h) as one that has stopped: it looks every slice whether the process is to end, and
// then stays where it is, as a thread of an ended Windows process does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "layer/core/errors.h"
#include "layer/threads/threads.h"
#include "layer/core/process_end.h"

// How long a wait goes without looking whether the process is to end.
const std::chrono::milliseconds ENDING_LOOK_SLICE(20);

// True once done() holds, false when milliseconds (INFINITE: no limit) passed first. guard holds the
// lock of the condition.
template <typename Done>
bool WaitForCondition(std::condition_variable* condition, std::unique_lock<std::mutex>* guard, DWORD milliseconds,
                      Done done)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (ProcessEnding()) {
            guard->unlock();
            HoldIfEnding();  // returns only on a thread of the layer's own
            guard->lock();
        }
        auto until = std::chrono::steady_clock::now() + ENDING_LOOK_SLICE;
        if (milliseconds != INFINITE && deadline < until)
            until = deadline;
        if (condition->wait_until(*guard, until, done))
            return true;
        if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline)
            return done();
    }
    return true;
}
