// The parts of a series hashed on threads of their own, as many as there are processors (up to
// MAX_HASH_THREADS), taken in index order as the worker hands them over, in batches: a part of
// BATCH_BYTES or more is a batch of its own, smaller ones are gathered up to BATCH_BYTES or
// BATCH_PARTS, and each batch goes to one thread. So large parts are hashed one per thread at a
// time, and a run of small ones costs one thread's wake-up rather than many threads contending for
// the same locks. The worker never waits for them until it ends the hashing; parts that need nothing
// from the worker may be handed over at once. What is done with each part is the caller's routine,
// run on a hashing thread; it answers PART_SOUND or a fault code of the caller's own.
#pragma once

#include <cstdint>

#include "win_api.h"

// How much a hashing thread reads, or takes into one view, at a time.
#define HASH_READ_SIZE (256u << 10)
#define MAX_HASH_THREADS 16u
#define BATCH_BYTES (1u << 20)
#define BATCH_PARTS 64u

// Outcomes of a part: not taken (left out after a fault at a lower index, or after a stop), sound.
// Any other value is the routine's code of a fault.
#define PART_NOT_TAKEN 0u
#define PART_SOUND 1u

struct PartHashing;

// Works on part index with a buffer of HASH_READ_SIZE bytes that belongs to the calling thread.
typedef uint8_t (*PartRoutine)(PartHashing* hashing, uint32_t index, uint8_t* buffer);

// One hashing thread: its buffer and its handle.
struct HashingThread {
    PartHashing* hashing;
    uint8_t* buffer;
    HANDLE thread;
};

struct PartHashing {
    BCRYPT_ALG_HANDLE algorithm;  // SHA-256, shared by the threads
    PartRoutine routine;
    void* job;  // the caller's, for the routine
    uint32_t partCount;
    uint8_t* outcomes;            // per part, written by the thread that took it
    uint32_t* batchEnds;          // per batch, the index after its last part
    HANDLE ready;                 // one count per batch that may be taken
    HANDLE finished;              // one count per batch whose outcomes are written
    volatile LONG nextBatch;      // the next batch to take
    volatile LONG finishedParts;  // parts whose outcome is written
    volatile LONG firstFault;     // the lowest index with a fault so far; partCount while none
    volatile LONG stopped;        // 1: no part is taken any more
    uint32_t batchCount;          // batches passed on so far (the worker's count)
    uint32_t handedOver;          // parts handed over so far (the worker's count)
    uint64_t heldBackBytes;       // of the parts handed over but not yet passed on
    uint32_t threadCount;
    HashingThread* threads;
    uint8_t* buffers;
};

// Opens SHA-256 and starts the threads; 1 when at least one runs. Nothing is handed over yet.
uint8_t StartPartHashing(PartHashing* hashing, uint32_t partCount, PartRoutine routine, void* job);

// Hands over the next part, of size bytes; EndPartHashing passes on a batch still held back.
void HandOverPart(PartHashing* hashing, uint64_t size);
// Hands over every part at once, the part sizes given by partSize (of index).
void HandOverAllParts(PartHashing* hashing, uint32_t (*partSize)(const void* job, uint32_t index));
// Waits until one more batch has its outcomes, and answers how many parts have theirs; for a worker
// that shows the progress. Only for as many calls as there are batches.
uint32_t WaitForHashedParts(PartHashing* hashing);
// No part is taken any more; those in hand are finished.
void StopPartHashing(PartHashing* hashing);
// Lets every thread take what was handed over and end, and waits until they have: every part handed
// over then has its outcome. 1 when the threads ended; 0 when one could not be waited for (then the
// hashing must not be freed while it might still run, and is not).
uint8_t EndPartHashing(PartHashing* hashing);
// The lowest index whose outcome is not PART_SOUND, or partCount when every part is sound.
uint32_t FirstUnsoundPart(const PartHashing* hashing);
// Frees what StartPartHashing made; only after EndPartHashing answered 1, or when Start failed.
void FreePartHashing(PartHashing* hashing);
