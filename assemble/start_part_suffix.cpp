// Recognises a start part by the end of its name: ".pz00000", the two letters in either case.
#include "start_part_suffix.h"

#include "text_routines.h"

static uint8_t IsLetter(char c, char lower)
{
    return (c == lower || c == lower - 'a' + 'A') ? 1 : 0;
}

uint8_t HasStartPartSuffix(const char* path)
{
    uint32_t length = StringLength(path);
    if (length <= START_PART_SUFFIX_LENGTH)
        return 0;

    const char* suffix = path + length - START_PART_SUFFIX_LENGTH;
    if (suffix[0] != '.' || IsLetter(suffix[1], 'p') != 1 || IsLetter(suffix[2], 'z') != 1)
        return 0;
    for (uint32_t i = 3; i < START_PART_SUFFIX_LENGTH; ++i) {
        if (suffix[i] != '0')
            return 0;
    }
    return 1;
}
