// Hashing a range of an open file through read-only views of its own handle: a thread of its own
// can read a file that another thread reads or writes through the same handle at the same time,
// which positioned reads on one handle cannot do (on Windows they move the handle's position and
// wait for each other).
#include "part_hashing.h"
#include "sha256_digest.h"

// The alignment of a view's offset, from the system.
static uint64_t ViewGranularity(void)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwAllocationGranularity;
}

uint8_t HashFileRange(BCRYPT_HASH_HANDLE hash, HANDLE file, uint64_t offset, uint64_t count, volatile LONG* stop)
{
    static const uint64_t granularity = ViewGranularity();
    uint64_t end = offset + count;
    HANDLE mapping = CreateFileMappingA(file, NULL, PAGE_READONLY, (DWORD)(end >> 32), (DWORD)end, NULL);
    if (mapping == NULL)
        return 0;

    uint8_t hashed = 1;
    uint64_t at = offset;
    while (at < end && hashed == 1) {
        if (stop != NULL && InterlockedCompareExchange(stop, 0, 0) != 0) {
            hashed = 0;
            break;
        }
        // The view begins at the aligned offset at or before the next byte and ends HASH_READ_SIZE
        // later, or at the end; HASH_READ_SIZE is larger than any granularity, so it takes bytes.
        uint64_t base = at - at % granularity;
        uint64_t viewEnd = base + HASH_READ_SIZE < end ? base + HASH_READ_SIZE : end;
        const uint8_t* view =
            (const uint8_t*)MapViewOfFile(mapping, FILE_MAP_READ, (DWORD)(base >> 32), (DWORD)base, (SIZE_T)(viewEnd - base));
        if (view == NULL) {
            hashed = 0;
            break;
        }
        hashed = AddToSha256(hash, view + (at - base), (uint32_t)(viewEnd - at));
        if (!UnmapViewOfFile(view))
            hashed = 0;
        at = viewEnd;
    }
    CloseHandle(mapping);
    return hashed;
}
