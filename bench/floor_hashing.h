// The floor's hashing: what the programs' hashing threads (common/part_hashing.cpp) and their
// SHA-256 through the layer come down to, as threads of the floor's own with bare libcrypto: the same
// number of threads, the same buffers, parts taken in index order as they are handed over in the same
// batches, and the same reads.
#pragma once

#include <openssl/evp.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "floor_files.h"

const uint32_t HASH_READ_SIZE = 256u << 10;
const uint32_t SHA256_SIZE = 32;

// One SHA-256 digest; the digest fetched once, as the layer's algorithm handle holds it.
struct Digest {
    EVP_MD_CTX* context;
};
void BeginDigest(Digest* digest);
void AddToDigest(Digest* digest, const uint8_t* bytes, uint32_t count);
void EndDigest(Digest* digest, uint8_t* result);

// Adds exactly count bytes of file, read from its position on through buffer (HashFileBytes).
void DigestFileBytes(Digest* digest, OpenFile* file, const std::string& path, uint64_t count, uint8_t* buffer);
// A range still being written, as HashFileRange follows it: its bytes written so far, raised by the
// writer, who then notifies.
struct Written {
    std::atomic<uint64_t> bytes{0};
    std::mutex lock;
    std::condition_variable more;
    void Raise(uint64_t to);
    void WaitFor(uint64_t needed);
};

// Adds count bytes of file from offset, read view by view as HashFileRange maps them: through one
// mapping, or when written is not null a mapping for each view once written says its bytes are there.
void DigestFileRange(Digest* digest, const OpenFile* file, const std::string& path, uint64_t offset, uint64_t count,
                     Written* written);

struct CountingSemaphore {
    std::mutex lock;
    std::condition_variable raised;
    long count = 0;
    void Release(long amount);
    void Acquire();
};

// The hashing threads of part_hashing.cpp.
struct FloorHashing {
    uint32_t partCount = 0;
    std::function<uint8_t(uint32_t index, uint8_t* buffer)> routine;
    CountingSemaphore ready;
    CountingSemaphore finished;
    std::atomic<long> nextBatch{0};
    std::atomic<long> firstFault{0};
    std::vector<uint32_t> batchEnds;
    uint32_t batchCount = 0;
    uint32_t handedOver = 0;
    uint64_t heldBackBytes = 0;
    uint8_t* outcomes = nullptr;
    uint8_t* buffers = nullptr;
    std::vector<std::thread> threads;
};

void StartHashing(FloorHashing* hashing, uint32_t partCount, std::function<uint8_t(uint32_t, uint8_t*)> routine);
void HandOver(FloorHashing* hashing, uint64_t size);
void HandOverAll(FloorHashing* hashing, const std::function<uint64_t(uint32_t)>& partSize);
// Waits until one more batch is hashed (as often as there are batches).
void WaitForBatch(FloorHashing* hashing);
// Waits for every thread; exits with a message when a part is not sound.
void EndHashing(FloorHashing* hashing, const char* what);
