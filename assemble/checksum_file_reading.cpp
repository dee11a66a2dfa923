// Reading the checksum file beside a start part, line by line, into the hashes of the parts: every
// line must be well-formed and name exactly the part (then the source) that the start part implies
// at its place, and there is one line for each of them and no other.
#include <cstdlib>
#include <cstring>

#include "checksum_lines.h"
#include "message_boxes.h"
#include "series_checksums.h"
#include "start_part_suffix.h"
#include "text_routines.h"

#define CHECKSUMS_MISFIT "Die Prüfsummendatei passt nicht zur Startteildatei."
#define CHECKSUMS_UNREADABLE "Fehler beim Lesen aus der Prüfsummendatei aufgetreten."

// What is read from the file at a time.
#define READ_BUFFER_SIZE (64u << 10)

// How reading went: the series' hashes, a file that does not fit, or one that cannot be read.
#define CHECKSUMS_READ 1u
#define CHECKSUMS_NOT_FITTING 2u
#define CHECKSUMS_NOT_READ 3u

// The lines as they are taken: the names they must carry, the hashes so far.
struct ChecksumReading {
    uint32_t partCount;
    uint32_t lines;         // lines taken so far
    char* partName;         // the start part's name without folder; its digits are rewritten per line
    uint32_t targetLength;  // the source's name is partName's first targetLength characters
    uint8_t* digests;
};

// Takes one line (without its line feed); 0 when it does not fit its place.
static uint8_t TakeLine(ChecksumReading* reading, char* line, uint32_t length)
{
    uint8_t digest[SHA256_SIZE];
    const char* name = NULL;
    if (ParseChecksumLine(line, length, digest, &name) != 1 || reading->lines > reading->partCount)
        return 0;
    uint32_t index = reading->lines;
    reading->lines = reading->lines + 1;
    if (index == reading->partCount)
        return (StringLength(name) == reading->targetLength &&
                std::memcmp(name, reading->partName, reading->targetLength) == 0)
                   ? 1
                   : 0;
    wsprintfA(reading->partName + StringLength(reading->partName) - 5, "%.5lu", (DWORD)index);
    if (std::strcmp(name, reading->partName) != 0)
        return 0;
    std::memcpy(reading->digests + (size_t)index * SHA256_SIZE, digest, SHA256_SIZE);
    return 1;
}

// Reads the open file through a buffer, line by line.
static uint8_t ReadLines(HANDLE file, ChecksumReading* reading)
{
    char* buffer = (char*)std::malloc(READ_BUFFER_SIZE);
    char* line = (char*)std::malloc(CHECKSUM_LINE_BUFFER);
    uint8_t outcome = CHECKSUMS_READ;
    if (buffer == NULL || line == NULL)
        outcome = CHECKSUMS_NOT_READ;
    uint32_t length = 0;
    while (outcome == CHECKSUMS_READ) {
        DWORD read = 0;
        if (!ReadFile(file, buffer, READ_BUFFER_SIZE, &read, NULL)) {
            outcome = CHECKSUMS_NOT_READ;
            break;
        }
        if (read == 0)
            break;
        for (DWORD at = 0; at < read && outcome == CHECKSUMS_READ; at = at + 1) {
            if (buffer[at] == '\n') {
                if (TakeLine(reading, line, length) != 1)
                    outcome = CHECKSUMS_NOT_FITTING;
                length = 0;
            } else if (length + 1 < CHECKSUM_LINE_BUFFER) {
                line[length] = buffer[at];
                length = length + 1;
            } else {
                outcome = CHECKSUMS_NOT_FITTING;
            }
        }
    }
    // The last line may lack its line feed.
    if (outcome == CHECKSUMS_READ && length > 0 && TakeLine(reading, line, length) != 1)
        outcome = CHECKSUMS_NOT_FITTING;
    if (outcome == CHECKSUMS_READ && reading->lines != reading->partCount + 1)
        outcome = CHECKSUMS_NOT_FITTING;
    std::free(buffer);
    std::free(line);
    return outcome;
}

uint8_t ReadSeriesChecksums(const char* startPartPath, uint32_t partCount, uint8_t** digests)
{
    *digests = NULL;
    // "NAME.pz00000" becomes "NAME.pz.sha256": the five digits give way to ".sha256".
    uint32_t length = StringLength(startPartPath);
    char* path = (char*)std::malloc(length + 3);
    if (path == NULL) {
        ShowError(CHECKSUMS_UNREADABLE);
        return 0;
    }
    std::memcpy(path, startPartPath, length - 5);
    lstrcpyA(path + length - 5, CHECKSUM_FILE_SUFFIX + 3);
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    DWORD error = GetLastError();
    std::free(path);
    if (file == INVALID_HANDLE_VALUE) {
        // No checksum file there (or none whose name could be there): the series joins without.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_FILENAME_EXCED_RANGE)
            return 1;
        ShowError(CHECKSUMS_UNREADABLE);
        return 0;
    }

    ChecksumReading reading = {};
    reading.partCount = partCount;
    const char* startName = NameWithoutFolder(startPartPath);
    reading.partName = (char*)std::malloc(StringLength(startName) + 1);
    reading.targetLength = StringLength(startName) - START_PART_SUFFIX_LENGTH;
    reading.digests = (uint8_t*)std::malloc((size_t)partCount * SHA256_SIZE);
    uint8_t outcome = CHECKSUMS_NOT_READ;
    if (reading.partName != NULL && reading.digests != NULL) {
        lstrcpyA(reading.partName, startName);
        outcome = ReadLines(file, &reading);
    }
    CloseHandle(file);
    std::free(reading.partName);
    if (outcome == CHECKSUMS_READ) {
        *digests = reading.digests;
        return 1;
    }
    std::free(reading.digests);
    if (outcome == CHECKSUMS_NOT_FITTING)
        ShowError(CHECKSUMS_MISFIT);
    else
        ShowError(CHECKSUMS_UNREADABLE);
    return 0;
}
