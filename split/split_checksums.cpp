// The hashes of a split: each part file read back from the page cache once the worker has closed it,
// on the hashing threads, and the source's on a thread of its own; at the end, the checksum file.
#include "split_checksums.h"

#include <cstdlib>

#include "file_transfer.h"
#include "part_file.h"

// Reads the complete part index back and keeps its hash; the part must have exactly its size.
static uint8_t HashWrittenPart(PartHashing* hashing, uint32_t index, uint8_t* buffer)
{
    SplitChecksums* checksums = (SplitChecksums*)hashing->job;
    const SplitJob* job = checksums->job;
    char name[PART_NAME_BUFFER];
    MakePartName(name, job->sourcePath, index);
    uint32_t fileSize = PartFileSize(job->sourceSize, job->partSize, index);

    HANDLE part = CreateFileA(name, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (part == INVALID_HANDLE_VALUE)
        return 0;
    uint8_t hashed = 0;
    uint64_t size = 0;
    BCRYPT_HASH_HANDLE hash;
    if (GetFileSize64(part, &size) == 1 && size == fileSize && BeginSha256(hashing->algorithm, &hash) == 1) {
        if (HashFileBytes(hash, part, fileSize, buffer, HASH_READ_SIZE) == 1)
            hashed = EndSha256(hash, checksums->digests + (size_t)index * SHA256_SIZE);
        else
            DropSha256(hash);
    }
    CloseHandle(part);
    return hashed == 1 ? PART_SOUND : 0;
}

SplitChecksums* StartSplitChecksums(const SplitJob* job, uint32_t partCount)
{
    SplitChecksums* checksums = (SplitChecksums*)std::calloc(1, sizeof(SplitChecksums));
    if (checksums == NULL)
        return NULL;
    checksums->job = job;
    checksums->partCount = partCount;
    checksums->digests = (uint8_t*)std::malloc((size_t)partCount * SHA256_SIZE);
    if (checksums->digests == NULL || StartPartHashing(&checksums->parts, partCount, HashWrittenPart, checksums) != 1) {
        std::free(checksums->digests);
        std::free(checksums);
        return NULL;
    }
    checksums->source.source = job->source;
    checksums->source.size = job->sourceSize;
    checksums->source.algorithm = checksums->parts.algorithm;
    if (StartSourceHash(&checksums->source) != 1) {
        StopPartHashing(&checksums->parts);
        if (EndPartHashing(&checksums->parts) == 1) {
            FreePartHashing(&checksums->parts);
            std::free(checksums->digests);
            std::free(checksums);
        }
        return NULL;
    }
    return checksums;
}

void PartWritten(SplitChecksums* checksums, uint32_t fileSize)
{
    HandOverPart(&checksums->parts, fileSize);
}

uint8_t EndSplitChecksums(SplitChecksums* checksums, uint8_t complete)
{
    if (complete != 1)
        StopPartHashing(&checksums->parts);
    uint8_t partsEnded = EndPartHashing(&checksums->parts);
    uint8_t sourceEnded = EndSourceHash(&checksums->source, complete == 1 ? 0 : 1);
    // A thread that could not be waited for may still use the record: it is never freed then.
    if (partsEnded != 1 || sourceEnded != 1)
        return 0;

    uint8_t written = 0;
    if (complete == 1 && FirstUnsoundPart(&checksums->parts) == checksums->partCount && checksums->source.hashed == 1)
        written = WriteChecksumFile(checksums->job->sourcePath, checksums->digests, checksums->partCount,
                                    checksums->source.digest);
    FreePartHashing(&checksums->parts);
    std::free(checksums->digests);
    std::free(checksums);
    return written;
}
