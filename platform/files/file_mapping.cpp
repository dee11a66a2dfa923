// File mappings and their views: a mapping holds the file's record (and so its descriptor) and its
// size; a view is a block of memory filled from the file with positioned reads, which never move the
// handle's own position, so the view's thread and a thread that reads or writes through the handle
// do not disturb each other.
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "layer/core/error_codes.h"
#include "layer/core/handle_table.h"
#include "layer/files/files.h"

struct MappingState {
    std::shared_ptr<HandleRecord> file;
    uint64_t size = 0;
};

namespace {

// The views that are made, by address, with the capacities of their blocks.
struct ViewTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, size_t> views;
};

ViewTable& Views()
{
    static ViewTable* table = new ViewTable;  // never destroyed: views stay valid during exit
    return *table;
}

// Views start on a page, as true views do: the copy from the file's cached pages into a view then
// runs with both in step, at full speed.
const size_t VIEW_ALIGNMENT = 4096;

// Each thread keeps the block of its last unmapped view for its next one: a thread that hashes a
// file view by view then reuses memory whose pages are already there, instead of having fresh pages
// zeroed for every view.
struct SpareBlock {
    void* block = nullptr;
    size_t capacity = 0;
    ~SpareBlock()
    {
        std::free(block);
    }
};
thread_local SpareBlock spare;

// A block of at least size bytes; its capacity goes to *capacity.
void* TakeBlock(size_t size, size_t* capacity)
{
    if (spare.block != nullptr && spare.capacity >= size) {
        void* block = spare.block;
        *capacity = spare.capacity;
        spare.block = nullptr;
        return block;
    }
    *capacity = (size + VIEW_ALIGNMENT - 1) / VIEW_ALIGNMENT * VIEW_ALIGNMENT;
    return std::aligned_alloc(VIEW_ALIGNMENT, *capacity);
}

void GiveBackBlock(void* block, size_t capacity)
{
    if (spare.block != nullptr && spare.capacity >= capacity) {
        std::free(block);
        return;
    }
    std::free(spare.block);
    spare.block = block;
    spare.capacity = capacity;
}

// Reads count bytes at offset; false when the file ends or a read fails first.
bool ReadAt(int fd, char* target, size_t count, uint64_t offset)
{
    size_t done = 0;
    while (done < count) {
        ssize_t got = pread(fd, target + done, count - done, static_cast<off_t>(offset + done));
        if (got > 0) {
            done += static_cast<size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return false;
    }
    return true;
}

// The alignment that GetSystemInfo gives the programs for view offsets: the page size.
uint64_t Granularity()
{
    static const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<uint64_t>(page) : VIEW_ALIGNMENT;
}

}  // namespace

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name)
{
    (void)attributes;
    if (name != nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (protect != PAGE_READONLY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<HandleRecord> record = LookupHandle(file, HandleKind::File);
    if (!record)
        return nullptr;
    int flags = fcntl(record->fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat status;
    if (fstat(record->fd, &status) != 0) {
        SetLastError(ErrorFromErrno(errno, ERROR_ACCESS_DENIED));
        return nullptr;
    }
    uint64_t fileSize = static_cast<uint64_t>(status.st_size);
    uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    if (size == 0)
        size = fileSize;
    // As on Windows: nothing to map in an empty file, and a read-only mapping cannot grow the file.
    if (size == 0) {
        SetLastError(ERROR_FILE_INVALID);
        return nullptr;
    }
    if (size > fileSize) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto mapping = std::make_shared<HandleRecord>();
    mapping->kind = HandleKind::Mapping;
    mapping->mapping = std::make_shared<MappingState>();
    mapping->mapping->file = std::move(record);
    mapping->mapping->size = size;
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(std::move(mapping));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     SIZE_T numberOfBytesToMap)
{
    std::shared_ptr<HandleRecord> record = LookupHandle(mapping, HandleKind::Mapping);
    if (!record)
        return nullptr;
    if (desiredAccess != FILE_MAP_READ) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uint64_t offset = (static_cast<uint64_t>(fileOffsetHigh) << 32) | fileOffsetLow;
    if (offset % Granularity() != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    const MappingState* state = record->mapping.get();
    if (offset >= state->size || numberOfBytesToMap > state->size - offset) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    size_t count = numberOfBytesToMap == 0 ? static_cast<size_t>(state->size - offset) : numberOfBytesToMap;
    size_t capacity = 0;
    void* view = TakeBlock(count, &capacity);
    if (view == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!ReadAt(state->file->fd, static_cast<char*>(view), count, offset)) {
        GiveBackBlock(view, capacity);
        SetLastError(ERROR_READ_FAULT);
        return nullptr;
    }
    {
        ViewTable& table = Views();
        std::lock_guard<std::mutex> guard(table.lock);
        table.views.emplace(reinterpret_cast<uintptr_t>(view), capacity);
    }
    return view;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress)
{
    size_t capacity = 0;
    {
        ViewTable& table = Views();
        std::lock_guard<std::mutex> guard(table.lock);
        auto entry = table.views.find(reinterpret_cast<uintptr_t>(baseAddress));
        if (entry == table.views.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        capacity = entry->second;
        table.views.erase(entry);
    }
    GiveBackBlock(const_cast<void*>(baseAddress), capacity);
    return TRUE;
}
