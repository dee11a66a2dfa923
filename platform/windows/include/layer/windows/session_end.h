// What the end of the process from outside asks of the window system (platform/main): whether every
// thread of the program waits, the end of the session for the windows, and the window that showed.
#pragma once

#include <string>

#include "layer/windows/windows.h"

// True when every thread of the program is held at a file transfer or asleep on its queue with
// nothing come for it, so that none stands between two of its steps; looked at twice, so that none
// ran in between.
bool ProgramThreadsWait(void);

// Sends WM_ENDSESSION (TRUE, reason) to each top-level window whose thread waits on its queue, as
// Windows does when the session ends, and returns once each has handled it.
void EndSessionOfWindows(LPARAM reason);

// The text of the topmost window (Windows-1252); empty when there is none.
std::string TopWindowText(void);
