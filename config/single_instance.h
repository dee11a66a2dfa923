// The configuration program runs once at a time, through the named mutex "Steward".
#pragma once

#include <cstdint>

#define SINGLE_INSTANCE_MUTEX "Steward"

// True when another instance holds the mutex. The handle stays open for the life of the process.
uint8_t IsAlreadyRunning(void);
