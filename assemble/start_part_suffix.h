// Recognises the start part's name: at least one character, then ".pz00000" (letters in any case).
#pragma once

#include <cstdint>

#define START_PART_SUFFIX_LENGTH 8u

uint8_t HasStartPartSuffix(const char* path);
