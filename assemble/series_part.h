// A part of the series held to what the start part implies, as both passes open it, and the message
// for each way a part can fail, so that the worker and the hashing threads judge parts alike.
#pragma once

#include <cstdint>

#include "assemble_job.h"
#include "part_hashing.h"

// How a part fared: PART_SOUND (part_hashing.h), or one of these faults.
#define PART_NOT_OPENED 2u       // it cannot be opened
#define PART_NOT_READABLE 3u     // its header is refused, or reading it fails
#define PART_NOT_MATCHING 4u     // its size, number or source size differ from the start part's
#define PART_DAMAGED 5u          // its hash differs from its line in the checksum file
#define PART_NOT_TRANSFERRED 6u  // its data cannot be moved into the join file, or read back from it
#define PART_NOT_PROVEN 7u       // its header and its data in the join file do not hash to its line

// The size of part index, header included, as the start part implies it.
uint32_t SeriesPartSize(const AssembleJob* job, uint32_t index);

// The header that part index must carry, as its 17 bytes.
void ExpectedPartHeader(const AssembleJob* job, uint32_t index, uint8_t* bytes);

// Writes the part number over the last five characters of a copy of the start part's path.
void NamePart(char* partPath, uint32_t index);

// Opens the part at partPath, part index of the series, and holds it to what the start part
// implies: a sound header of its kind (a start part for index 0), the expected size, its own number
// and the series' source size. PART_SOUND with the handle at the first data byte, else the fault
// (the part is closed again then).
uint8_t OpenSeriesPart(const AssembleJob* job, const char* partPath, uint32_t index, HANDLE* part);

// Shows the error box of a fault of part index over the progress window; text is the worker's.
void ShowPartFault(AssembleJob* job, char* text, uint8_t fault, uint32_t index);

// Shows the error that ends the run over the progress window.
void ShowFailure(AssembleJob* job, const char* text);
