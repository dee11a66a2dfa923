// Frame pacing with a small burst: each frame moves the due time one period on from the later of it
// and the frame's own time, and a frame may be drawn up to FRAME_BURST - 1 periods ahead of it.
#include "frame_pacing.h"

FrameClock::time_point NextFrameTime(FrameClock::time_point now, FrameClock::time_point* due)
{
    FrameClock::time_point earliest = *due - FRAME_PERIOD * (FRAME_BURST - 1);
    FrameClock::time_point frame = now + FRAME_SETTLE;
    if (frame < earliest)
        frame = earliest;
    *due = (*due > frame ? *due : frame) + FRAME_PERIOD;
    return frame;
}
