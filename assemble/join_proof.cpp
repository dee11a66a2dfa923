// The proof of the joining pass: once the worker has copied a part's data into the join file and
// moved on, a hashing thread hashes the part's header as it was checked and the part's range of the
// join file, read back through the join file's own handle; the hash must be the part's line. So a
// part that changed after the checking pass, or data that did not arrive as it was read, is named
// before the join file takes the target's name.
#include <cstdlib>
#include <cstring>

#include "part_file.h"
#include "series_checksums.h"
#include "series_part.h"
#include "sha256_digest.h"

static uint8_t ProveJoinedPart(PartHashing* hashing, uint32_t index, uint8_t* buffer)
{
    (void)buffer;
    AssembleJob* job = (AssembleJob*)hashing->job;
    uint8_t header[PART_HEADER_SIZE];
    ExpectedPartHeader(job, index, header);
    uint64_t offset = (uint64_t)index * (job->partSize - PART_HEADER_SIZE);
    uint32_t dataSize = SeriesPartSize(job, index) - PART_HEADER_SIZE;

    uint8_t digest[SHA256_SIZE];
    BCRYPT_HASH_HANDLE hash;
    if (BeginSha256(hashing->algorithm, &hash) != 1)
        return PART_NOT_TRANSFERRED;
    if (AddToSha256(hash, header, PART_HEADER_SIZE) != 1 || HashFileRange(hash, job->target, offset, dataSize, NULL) != 1) {
        DropSha256(hash);
        return PART_NOT_TRANSFERRED;
    }
    if (EndSha256(hash, digest) != 1)
        return PART_NOT_TRANSFERRED;
    if (std::memcmp(digest, job->digests + (size_t)index * SHA256_SIZE, SHA256_SIZE) != 0)
        return PART_NOT_PROVEN;
    return PART_SOUND;
}

PartHashing* StartJoinProof(AssembleJob* job)
{
    PartHashing* proof = (PartHashing*)std::malloc(sizeof(PartHashing));
    if (proof == NULL)
        return NULL;
    if (StartPartHashing(proof, job->partCount, ProveJoinedPart, job) != 1) {
        std::free(proof);
        return NULL;
    }
    return proof;
}

void PartJoined(PartHashing* proof, uint32_t dataSize)
{
    HandOverPart(proof, dataSize);
}

uint8_t EndJoinProof(AssembleJob* job, PartHashing* proof, uint8_t joined, char* text)
{
    if (joined != 1)
        StopPartHashing(proof);
    // A thread that could not be waited for may still use the record: it is never freed then.
    if (EndPartHashing(proof) != 1) {
        if (joined == 1)
            ShowFailure(job, CHECKSUMS_NOT_COMPUTED);
        return 0;
    }
    uint8_t proven = joined;
    uint32_t unsound = FirstUnsoundPart(proof);
    if (joined == 1 && unsound < job->partCount) {
        ShowPartFault(job, text, proof->outcomes[unsound], unsound);
        proven = 0;
    }
    FreePartHashing(proof);
    std::free(proof);
    return proven;
}
