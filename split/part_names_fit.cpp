// Whether the part names of a source path fit the name buffer, suffix and terminating zero included.
#include "part_file.h"
#include "split_job.h"
#include "text_routines.h"

uint8_t PartNamesFit(const char* sourcePath)
{
    // Compared in 64 bits, so that no length can wrap around the limit.
    uint64_t needed = (uint64_t)StringLength(sourcePath) + PART_SUFFIX_LENGTH + 1;
    if (needed <= PART_NAME_BUFFER)
        return 1;
    return 0;
}
