/*
 * Turns a start time into whole seconds, clamped to the unsigned 32-bit range.
 */
#include "elapsed_time.h"

uint32_t ElapsedSeconds(time_t startTime)
{
    double elapsed = difftime(time(NULL), startTime);
    if (elapsed < 0)
        return 0;
    if (elapsed >= 4294967295.0)
        return 0xFFFFFFFFu;
    return (uint32_t)elapsed;
}
