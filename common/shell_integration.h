// The Explorer integration: a "Datei splitten" verb on every file and a file type for start parts.
#pragma once

#include <cstdint>

#define START_PART_PROGID "ParcellaStartCleaver"
#define START_PART_EXTENSION ".pz00000"

// Writes the ten entries with the current directory as the program folder; 1 when all were written.
uint8_t RegisterShell(void);
// Removes them again; 1 when every deletion succeeded.
uint8_t UnregisterShell(void);
