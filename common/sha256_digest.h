// SHA-256 through the platform's cryptography service (CNG): the hash of the checksum file that lies
// beside a series. The algorithm handle is opened once per run and shared by every thread; each hash
// object belongs to one thread.
#pragma once

#include <cstdint>

#include "win_api.h"

#define SHA256_SIZE 32u

// 1 with the algorithm handle; 0 when the platform offers no SHA-256.
uint8_t OpenSha256(BCRYPT_ALG_HANDLE* algorithm);
void CloseSha256(BCRYPT_ALG_HANDLE algorithm);

// A new digest: 1 with its hash object, which EndSha256 or DropSha256 ends.
uint8_t BeginSha256(BCRYPT_ALG_HANDLE algorithm, BCRYPT_HASH_HANDLE* hash);
uint8_t AddToSha256(BCRYPT_HASH_HANDLE hash, const uint8_t* bytes, uint32_t count);
// Finishes the digest into SHA256_SIZE bytes and ends the hash object; 1 when the digest is there.
uint8_t EndSha256(BCRYPT_HASH_HANDLE hash, uint8_t* digest);
// Ends a hash object without a digest.
void DropSha256(BCRYPT_HASH_HANDLE hash);

// Adds exactly count bytes of the open file, read from its position on through the buffer.
uint8_t HashFileBytes(BCRYPT_HASH_HANDLE hash, HANDLE file, uint64_t count, uint8_t* buffer, uint32_t bufferSize);

// How a range that another thread is still writing becomes available: *available counts its bytes
// written so far (the whole range when available is null), and the writer raises the semaphore more
// each time it raises the count. stop, when not null, tells the reader to give up once it is not 0
// (the writer raises more then too).
struct RangeProgress {
    volatile LONG* available;
    HANDLE more;
    volatile LONG* stop;
};

// Adds count bytes of the open file from offset, read through views of the handle itself, which
// neither move its position nor wait for another thread's reads or writes through it: one mapping
// and one view per HASH_READ_SIZE bytes, each made once its bytes are there (progress null: all of
// them are). 0 when told to stop, or when a view cannot be made.
uint8_t HashFileRange(BCRYPT_HASH_HANDLE hash, HANDLE file, uint64_t offset, uint64_t count,
                      const RangeProgress* progress);
