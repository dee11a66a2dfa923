// The stop signals of a Linux program: SIGINT (Ctrl+C; the terminal presenter raises it too when the
// person presses Ctrl+C on a window that cannot be closed), SIGTERM and SIGHUP.
#pragma once

// Installed before the program starts: from then on each of them ends the process cleanly.
void InstallStopSignals(void);
