// The checking pass with a checksum file: every part, the start part included, is opened on a
// hashing thread, held to the start part as the worker would hold it, and hashed whole (the header
// as checked, then the data); its hash must be its line's. The parts are handed over at once; the
// worker shows the progress as they finish and then names the lowest part that failed.
#include <cstdlib>
#include <cstring>

#include "file_transfer.h"
#include "part_file.h"
#include "series_checksums.h"
#include "series_part.h"
#include "sha256_digest.h"
#include "text_routines.h"

// A path of part index of its own, for a hashing thread; null when memory is short.
static char* PathOfPart(const AssembleJob* job, uint32_t index)
{
    uint32_t length = StringLength(job->partPath);
    char* path = (char*)std::malloc(length + 1);
    if (path == NULL)
        return NULL;
    std::memcpy(path, job->partPath, length + 1);
    NamePart(path, index);
    return path;
}

static uint8_t HashCheckedPart(PartHashing* hashing, uint32_t index, uint8_t* buffer)
{
    AssembleJob* job = (AssembleJob*)hashing->job;
    char* path = PathOfPart(job, index);
    if (path == NULL)
        return PART_NOT_READABLE;
    HANDLE part = INVALID_HANDLE_VALUE;
    uint8_t fault = OpenSeriesPart(job, path, index, &part);
    std::free(path);
    if (fault != PART_SOUND)
        return fault;

    // The header passed every test, so its bytes are exactly the expected ones.
    uint8_t header[PART_HEADER_SIZE];
    ExpectedPartHeader(job, index, header);
    uint8_t digest[SHA256_SIZE];
    fault = PART_NOT_READABLE;
    BCRYPT_HASH_HANDLE hash;
    if (BeginSha256(hashing->algorithm, &hash) == 1) {
        if (AddToSha256(hash, header, PART_HEADER_SIZE) == 1 &&
            HashFileBytes(hash, part, SeriesPartSize(job, index) - PART_HEADER_SIZE, buffer, HASH_READ_SIZE) == 1) {
            if (EndSha256(hash, digest) == 1)
                fault = std::memcmp(digest, job->digests + (size_t)index * SHA256_SIZE, SHA256_SIZE) == 0
                            ? PART_SOUND
                            : PART_DAMAGED;
        } else {
            DropSha256(hash);
        }
    }
    CloseHandle(part);
    return fault;
}

static uint32_t CheckedPartSize(const void* job, uint32_t index)
{
    return SeriesPartSize((const AssembleJob*)job, index);
}

uint8_t CheckPartsAgainstChecksums(AssembleJob* job, char* text)
{
    PartHashing* hashing = (PartHashing*)std::malloc(sizeof(PartHashing));
    if (hashing == NULL || StartPartHashing(hashing, job->partCount, HashCheckedPart, job) != 1) {
        std::free(hashing);
        ShowFailure(job, CHECKSUMS_NOT_COMPUTED);
        return 0;
    }
    HandOverAllParts(hashing, CheckedPartSize);
    // The progress as the batches finish; it starts, as without a checksum file, at part 1.
    uint32_t shown = 1;
    ReportProgress(job->window, shown, job->partCount, "%lu von %lu Teildateien geprüft (%u%%)",
                   "Parcella - Überprüfung (%u%%)");
    for (uint32_t batch = 0; batch < hashing->batchCount; batch = batch + 1) {
        uint32_t done = WaitForHashedParts(hashing);
        if (done > shown && done < job->partCount) {
            shown = done;
            ReportProgress(job->window, shown, job->partCount, "%lu von %lu Teildateien geprüft (%u%%)",
                           "Parcella - Überprüfung (%u%%)");
        }
    }
    // A thread that could not be waited for may still use the record: it is never freed then.
    if (EndPartHashing(hashing) != 1) {
        ShowFailure(job, CHECKSUMS_NOT_COMPUTED);
        return 0;
    }
    uint32_t unsound = FirstUnsoundPart(hashing);
    uint8_t checked = 1;
    if (unsound < job->partCount) {
        ShowPartFault(job, text, hashing->outcomes[unsound], unsound);
        checked = 0;
    }
    FreePartHashing(hashing);
    std::free(hashing);
    return checked;
}
