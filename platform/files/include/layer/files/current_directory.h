// The current directory as GetCurrentDirectoryA answers it, and a check that the process entry may
// put in front of it for a program whose current directory has to be its program folder.
#pragma once

#include <cstdint>

// Told the folder that GetCurrentDirectoryA is about to answer; 0 makes the call fail.
typedef uint8_t (*CurrentDirectoryCheck)(const char* folder);
void SetCurrentDirectoryCheck(CurrentDirectoryCheck check);
