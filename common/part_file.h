// The part-file format: naming, the 17-byte header, the limits, and the part count that writer and
// reader share.
#pragma once

#include <cstdint>

#define PART_HEADER_SIZE 17u
#define MIN_PART_SIZE 18u
#define MAX_PART_SIZE 0x80000000u
#define MAX_PARTS 100000u
#define START_MARKER 0x2Cu
#define NEXT_MARKER 0xD7u

// Room that a part name needs beyond its source path: ".pz" and five digits, and the terminating zero.
#define PART_SUFFIX_LENGTH 8u

// The header at offset 0 of every part file, fields in file order, little-endian, without gaps.
// Written and read field by field; the record is the in-memory form.
struct PartHeader {
    uint8_t marker;
    uint32_t fileSize;
    uint32_t index;
    uint64_t sourceSize;
};

// The header's 17 bytes in file order, little-endian.
void EncodePartHeader(const PartHeader* header, uint8_t* bytes);

// 0 when the source is not to be split (sourceSize <= partSize, or partSize below MIN_PART_SIZE),
// else the number of parts, or MAX_PARTS + 1 when more than MAX_PARTS would be needed.
uint32_t PartCount(uint64_t sourceSize, uint32_t partSize);

// The size of part index (below the part count) of a series, header included, by the
// remaining-size rule: partSize for every part but the last, the rest and the header for the last.
uint32_t PartFileSize(uint64_t sourceSize, uint32_t partSize, uint32_t index);

// Formats "%s.pz%.5lu" into name, which has room for the source path plus 9 characters.
void MakePartName(char* name, const char* sourcePath, uint32_t index);
