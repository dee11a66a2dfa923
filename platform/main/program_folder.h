// Steward's program folder on Linux, where it is its current directory.
#pragma once

// From now on, the current directory counts as Steward's program folder only when it holds Cleaver
// and Mender; otherwise GetCurrentDirectoryA fails there, and one line on standard error names the
// folder to start Steward in.
void RequireProgramsInCurrentDirectory(void);
