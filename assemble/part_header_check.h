// Reads and validates the header of an open part file.
#pragma once

#include <cstdint>

#include "win_api.h"

// 1 when file is a well-formed start part (isStartPart 1) or further part (other values); the values
// are stored through the non-null pointers only then. Leaves the position at the first data byte.
uint8_t CheckPartHeader(HANDLE file, uint8_t isStartPart, uint32_t* fileSize, uint32_t* index, uint64_t* sourceSize);
