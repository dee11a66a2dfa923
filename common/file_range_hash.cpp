// Hashing a range of an open file through read-only views of its own handle: a thread of its own
// can read a file that another thread reads or writes through the same handle at the same time,
// which positioned reads on one handle cannot do (on Windows they move the handle's position and
// wait for each other). A mapping is made for each view, of the file as far as that view reaches, so
// a range that is still being written is followed view by view.
#include "part_hashing.h"
#include "sha256_digest.h"

// The alignment of a view's offset, from the system.
static uint64_t ViewGranularity(void)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwAllocationGranularity;
}

static uint8_t IsSet(volatile LONG* flag)
{
    return flag != NULL && InterlockedCompareExchange(flag, 0, 0) != 0 ? 1 : 0;
}

// Waits until the range's first `needed` bytes are written; 0 when told to stop first.
static uint8_t WaitForBytes(const RangeProgress* progress, uint64_t needed)
{
    if (progress == NULL)
        return 1;
    for (;;) {
        if (IsSet(progress->stop) == 1)
            return 0;
        if (progress->available == NULL || (uint64_t)InterlockedCompareExchange(progress->available, 0, 0) >= needed)
            return 1;
        if (WaitForSingleObject(progress->more, INFINITE) != WAIT_OBJECT_0)
            return 0;
    }
}

// Adds the bytes from `at` to `end` of one view, which begins at base.
static uint8_t HashView(BCRYPT_HASH_HANDLE hash, HANDLE file, uint64_t base, uint64_t at, uint64_t end)
{
    HANDLE mapping = CreateFileMappingA(file, NULL, PAGE_READONLY, (DWORD)(end >> 32), (DWORD)end, NULL);
    if (mapping == NULL)
        return 0;
    uint8_t hashed = 0;
    const uint8_t* view =
        (const uint8_t*)MapViewOfFile(mapping, FILE_MAP_READ, (DWORD)(base >> 32), (DWORD)base, (SIZE_T)(end - base));
    if (view != NULL) {
        hashed = AddToSha256(hash, view + (at - base), (uint32_t)(end - at));
        if (!UnmapViewOfFile(view))
            hashed = 0;
    }
    CloseHandle(mapping);
    return hashed;
}

uint8_t HashFileRange(BCRYPT_HASH_HANDLE hash, HANDLE file, uint64_t offset, uint64_t count,
                      const RangeProgress* progress)
{
    static const uint64_t granularity = ViewGranularity();
    uint64_t end = offset + count;
    for (uint64_t at = offset; at < end;) {
        // The view begins at the aligned offset at or before the next byte and ends HASH_READ_SIZE
        // later, or at the end; HASH_READ_SIZE is larger than any granularity, so it takes bytes.
        uint64_t base = at - at % granularity;
        uint64_t viewEnd = base + HASH_READ_SIZE < end ? base + HASH_READ_SIZE : end;
        if (WaitForBytes(progress, viewEnd - offset) != 1 || HashView(hash, file, base, at, viewEnd) != 1)
            return 0;
        at = viewEnd;
    }
    return 1;
}
