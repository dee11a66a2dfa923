// The duration that the summaries show.
#pragma once

#include <cstdint>
#include <ctime>

// Whole seconds since startTime; a clock set back during the run counts as no time at all.
uint32_t ElapsedSeconds(time_t startTime);
