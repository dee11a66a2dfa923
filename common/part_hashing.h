// The parts of a series hashed on threads of their own, as many as there are processors (up to
// MAX_HASH_THREADS), one part per thread at a time, taken in index order as the worker hands them
// over. The worker never waits for them until it ends the hashing; a part that needs nothing from
// the worker may be handed over at once. What is done with each part is the caller's routine, run
// on a hashing thread; it answers PART_SOUND or a fault code of the caller's own.
#pragma once

#include <cstdint>

#include "win_api.h"

// How much a hashing thread reads, or takes into one view, at a time.
#define HASH_READ_SIZE (256u << 10)
#define MAX_HASH_THREADS 16u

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
    void* job;                    // the caller's, for the routine
    uint32_t partCount;
    uint8_t* outcomes;            // per part, written by the thread that took it
    HANDLE ready;                 // one count per part that may be taken
    HANDLE finished;              // one count per part whose outcome is written
    volatile LONG nextPart;       // the next index to take
    volatile LONG firstFault;     // the lowest index with a fault so far; partCount while none
    volatile LONG stopped;        // 1: no part is taken any more
    uint32_t handedOver;          // parts handed over to the threads so far (the worker's count)
    uint32_t heldBack;            // parts handed over but not yet counted in ready
    uint64_t heldBackBytes;
    uint32_t threadCount;
    HashingThread* threads;
    uint8_t* buffers;
};

// Opens SHA-256 and starts the threads; 1 when at least one runs. Nothing is handed over yet.
uint8_t StartPartHashing(PartHashing* hashing, uint32_t partCount, PartRoutine routine, void* job);

// Hands over the next part, of size bytes. Small parts are passed on in batches, so that a thread is
// woken for a useful amount of work rather than for every part; EndPartHashing passes on the rest.
void HandOverPart(PartHashing* hashing, uint64_t size);
// Hands over every part at once.
void HandOverAllParts(PartHashing* hashing);
// Waits until one more part has its outcome (in any order); for a worker that shows the progress.
void WaitForOnePart(PartHashing* hashing);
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
