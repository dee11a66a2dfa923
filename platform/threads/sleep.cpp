// Sleep: 0 gives the processor to another ready thread; INFINITE never returns.
#include <cerrno>
#include <ctime>

#include <sched.h>
#include <unistd.h>

#include "layer/threads/threads.h"

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;)
            pause();
    }
    struct timespec remaining;
    remaining.tv_sec = milliseconds / 1000;
    remaining.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}
