// The part count and the part names that the writer and the reader of a series share.
#include "part_file.h"

#include "win_api.h"

// Little-endian, byte by byte, whatever the machine's own order.
static void PutLittleEndian(uint8_t* bytes, uint64_t value, uint32_t width)
{
    for (uint32_t i = 0; i < width; i = i + 1)
        bytes[i] = (uint8_t)(value >> (8 * i));
}

void EncodePartHeader(const PartHeader* header, uint8_t* bytes)
{
    bytes[0] = header->marker;
    PutLittleEndian(bytes + 1, header->fileSize, 4);
    PutLittleEndian(bytes + 5, header->index, 4);
    PutLittleEndian(bytes + 9, header->sourceSize, 8);
}

uint32_t PartCount(uint64_t sourceSize, uint32_t partSize)
{
    if (sourceSize <= partSize)
        return 0;
    if (partSize <= PART_HEADER_SIZE)
        return 0;

    // The parts carry dataSize bytes each, the last the rest: the quotient rounded up. Counts beyond
    // the cap all answer MAX_PARTS + 1, as the counting loop would stop there.
    uint64_t dataSize = partSize - PART_HEADER_SIZE;
    uint64_t count = sourceSize / dataSize;
    if (sourceSize % dataSize != 0)
        count = count + 1;
    if (count > MAX_PARTS)
        return MAX_PARTS + 1;
    return (uint32_t)count;
}

uint32_t PartFileSize(uint64_t sourceSize, uint32_t partSize, uint32_t index)
{
    uint64_t dataSize = partSize - PART_HEADER_SIZE;
    uint64_t rest = sourceSize - (uint64_t)index * dataSize;
    if (rest > dataSize)
        return partSize;
    return (uint32_t)rest + PART_HEADER_SIZE;
}

void MakePartName(char* name, const char* sourcePath, uint32_t index)
{
    wsprintfA(name, "%s.pz%.5lu", sourcePath, (DWORD)index);
}
