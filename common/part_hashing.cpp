// Hashing threads that take parts in index order from a count of ready parts.
#include "part_hashing.h"

#include <cstdlib>
#include <cstring>

#include "sha256_digest.h"

// One thread per processor, limited to MAX_HASH_THREADS and then to the part count: 32 processors
// and 5 parts give 16, then 5. The caller refuses a part count of 0 beforehand, so the answer is
// at least 1.
static uint32_t HashingThreadCount(uint32_t partCount)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    uint32_t count = system.dwNumberOfProcessors;
    if (count < 1)
        count = 1;
    if (count > MAX_HASH_THREADS)
        count = MAX_HASH_THREADS;
    if (count > partCount)
        count = partCount;
    return count;
}

static uint8_t IsStopped(PartHashing* hashing)
{
    // Exchanging 0 for 0 changes nothing; it serves as an atomic read.
    return InterlockedCompareExchange(&hashing->stopped, 0, 0) != 0 ? 1 : 0;
}

// Lowers firstFault to index unless a lower one is there.
static void NoteFault(PartHashing* hashing, LONG index)
{
    LONG seen = InterlockedCompareExchange(&hashing->firstFault, 0, 0);
    // Another thread may store its fault between the read and the exchange; the loop then compares
    // again with the value found, so firstFault only falls. With 9 stored, faults at 7 and 4 leave
    // 4 in either order.
    while (index < seen) {
        LONG before = InterlockedCompareExchange(&hashing->firstFault, index, seen);
        if (before == seen)
            return;
        seen = before;
    }
}

// Each count taken from ready pays for one batch number, and the atomic increment gives each
// thread a different one, so batches are claimed in order without a lock.
static DWORD WINAPI HashParts(LPVOID parameter)
{
    HashingThread* seat = (HashingThread*)parameter;
    PartHashing* hashing = seat->hashing;
    for (;;) {
        if (WaitForSingleObject(hashing->ready, INFINITE) != WAIT_OBJECT_0)
            break;
        // The batch was written before its count was raised; a count beyond the batches ends the thread.
        LONG batch = InterlockedIncrement(&hashing->nextBatch) - 1;
        if (batch < 0 || (uint32_t)batch >= hashing->partCount)
            break;
        uint32_t end = hashing->batchEnds[batch];
        // batchEnds starts zeroed and a batch that was passed on ends at 1 or more, so 0 means a
        // wake-up with no batch behind it.
        if (end == 0)
            break;
        uint32_t index = batch == 0 ? 0 : hashing->batchEnds[batch - 1];
        for (; index < end; index = index + 1) {
            // After a fault at a lower index the series is refused there: the parts above it need not
            // be read.
            uint8_t outcome = PART_NOT_TAKEN;
            if (IsStopped(hashing) == 0 && (LONG)index < InterlockedCompareExchange(&hashing->firstFault, 0, 0)) {
                outcome = hashing->routine(hashing, index, seat->buffer);
                if (outcome != PART_SOUND)
                    NoteFault(hashing, (LONG)index);
            }
            // Written for a part left out as well, and before the count is raised, so whoever
            // reads finishedParts finds that many outcomes in place.
            hashing->outcomes[index] = outcome;
            InterlockedIncrement(&hashing->finishedParts);
        }
        ReleaseSemaphore(hashing->finished, 1, NULL);
    }
    return 0;
}

uint8_t StartPartHashing(PartHashing* hashing, uint32_t partCount, PartRoutine routine, void* job)
{
    std::memset(hashing, 0, sizeof(*hashing));
    hashing->routine = routine;
    hashing->job = job;
    hashing->partCount = partCount;
    // partCount lies above every index, so no part is skipped until a fault is noted.
    hashing->firstFault = (LONG)partCount;
    if (partCount == 0 || OpenSha256(&hashing->algorithm) != 1)
        return 0;

    uint32_t wanted = HashingThreadCount(partCount);
    // Every batch (at most one per part) and every thread's last wake-up can be counted at once.
    LONG most = (LONG)(partCount + wanted);
    hashing->outcomes = (uint8_t*)std::calloc(partCount, 1);
    hashing->batchEnds = (uint32_t*)std::calloc(partCount, sizeof(uint32_t));
    hashing->threads = (HashingThread*)std::calloc(wanted, sizeof(HashingThread));
    hashing->buffers = (uint8_t*)std::malloc((size_t)wanted * HASH_READ_SIZE);
    hashing->ready = CreateSemaphoreA(NULL, 0, most, NULL);
    hashing->finished = CreateSemaphoreA(NULL, 0, most, NULL);
    // One check serves all six: the memset and the failed calls leave null, which FreePartHashing
    // copes with.
    if (hashing->outcomes == NULL || hashing->batchEnds == NULL || hashing->threads == NULL ||
        hashing->buffers == NULL || hashing->ready == NULL || hashing->finished == NULL) {
        FreePartHashing(hashing);
        return 0;
    }
    for (uint32_t i = 0; i < wanted; i = i + 1) {
        HashingThread* seat = &hashing->threads[hashing->threadCount];
        seat->hashing = hashing;
        seat->buffer = hashing->buffers + (size_t)i * HASH_READ_SIZE;
        seat->thread = CreateThread(NULL, 0, HashParts, seat, 0, NULL);
        // Fewer threads than wanted will do, since any thread can take any batch; threadCount
        // covers only those that run.
        if (seat->thread == NULL)
            break;
        hashing->threadCount = hashing->threadCount + 1;
    }
    if (hashing->threadCount == 0) {
        FreePartHashing(hashing);
        return 0;
    }
    return 1;
}

// The parts handed over since the last batch become a batch of their own, for one thread.
static void PassOnHeldBack(PartHashing* hashing)
{
    // A batch begins where the previous one ended: ends of 3 and 5 give the second batch parts 3
    // and 4.
    uint32_t begin = hashing->batchCount == 0 ? 0 : hashing->batchEnds[hashing->batchCount - 1];
    if (hashing->handedOver == begin)
        return;
    // Stored before ready is raised, because the woken thread reads it at once.
    hashing->batchEnds[hashing->batchCount] = hashing->handedOver;
    hashing->batchCount = hashing->batchCount + 1;
    hashing->heldBackBytes = 0;
    ReleaseSemaphore(hashing->ready, 1, NULL);
}

void HandOverPart(PartHashing* hashing, uint64_t size)
{
    uint32_t begin = hashing->batchCount == 0 ? 0 : hashing->batchEnds[hashing->batchCount - 1];
    hashing->handedOver = hashing->handedOver + 1;
    hashing->heldBackBytes = hashing->heldBackBytes + size;
    // Four parts of 300 KiB pass 1 MiB and go as one batch; parts of 1 KiB go 64 at a time.
    if (hashing->heldBackBytes >= BATCH_BYTES || hashing->handedOver - begin >= BATCH_PARTS)
        PassOnHeldBack(hashing);
}

void HandOverAllParts(PartHashing* hashing, uint32_t (*partSize)(const void* job, uint32_t index))
{
    // HandOverPart raises handedOver, which moves the loop on; the size asked for decides only the
    // batching.
    while (hashing->handedOver < hashing->partCount)
        HandOverPart(hashing, partSize(hashing->job, hashing->handedOver));
    PassOnHeldBack(hashing);
}

uint32_t WaitForHashedParts(PartHashing* hashing)
{
    WaitForSingleObject(hashing->finished, INFINITE);
    // The wait is for one batch, but the count is of parts across all threads, so it may include
    // some from batches still in hand.
    return (uint32_t)InterlockedCompareExchange(&hashing->finishedParts, 0, 0);
}

void StopPartHashing(PartHashing* hashing)
{
    InterlockedExchange(&hashing->stopped, 1);
}

uint8_t EndPartHashing(PartHashing* hashing)
{
    // The parts never handed over (after a stop) are one more batch, left out; then each thread takes
    // a batch beyond the last (its end 0) and ends.
    hashing->handedOver = hashing->partCount;
    PassOnHeldBack(hashing);
    ReleaseSemaphore(hashing->ready, (LONG)hashing->threadCount, NULL);
    uint8_t ended = 1;
    for (uint32_t i = 0; i < hashing->threadCount; i = i + 1) {
        HANDLE thread = hashing->threads[i].thread;
        if (WaitForSingleObject(thread, INFINITE) != WAIT_OBJECT_0)
            ended = 0;
    }
    if (ended == 1) {
        // Handles and threadCount are kept unless every wait succeeded.
        for (uint32_t i = 0; i < hashing->threadCount; i = i + 1)
            CloseHandle(hashing->threads[i].thread);
        hashing->threadCount = 0;
    }
    return ended;
}

// Parts are skipped for a fault only above the lowest one noted, so without a stop the answer does
// not depend on thread timing. A part left out counts as unsound.
uint32_t FirstUnsoundPart(const PartHashing* hashing)
{
    for (uint32_t index = 0; index < hashing->partCount; index = index + 1) {
        if (hashing->outcomes[index] != PART_SOUND)
            return index;
    }
    return hashing->partCount;
}

void FreePartHashing(PartHashing* hashing)
{
    if (hashing->ready != NULL)
        CloseHandle(hashing->ready);
    if (hashing->finished != NULL)
        CloseHandle(hashing->finished);
    std::free(hashing->outcomes);
    std::free(hashing->batchEnds);
    std::free(hashing->threads);
    std::free(hashing->buffers);
    CloseSha256(hashing->algorithm);
    std::memset(hashing, 0, sizeof(*hashing));
}
