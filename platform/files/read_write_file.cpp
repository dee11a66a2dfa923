// ReadFile and WriteFile: the whole count at the current position, looping over short transfers. Once
// the process is to end (process_end.h), a program thread that comes here stays.
// On the hot path of large copies: one handle lookup, no allocation, no lock during the transfer (a
// handle with a read-ahead holds its own lock, which no other handle shares).
#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "layer/core/error_codes.h"
#include "layer/core/handle_table.h"
#include "layer/core/process_end.h"

namespace {

// A descriptor without the access asked for answers EBADF: that is a refusal, not a bad handle.
DWORD TransferError(int error, DWORD fallback)
{
    if (error == EBADF)
        return ERROR_ACCESS_DENIED;
    return ErrorFromErrno(error, fallback);
}

// A large transfer buffer is backed by huge pages where the system gives them on request: copying
// megabytes through small pages costs a page fault and a TLB entry per 4 KiB. Only the whole 2 MiB
// extents inside the caller's buffer are marked, so no memory outside it is touched.
const uintptr_t HUGE_PAGE = uintptr_t(2) << 20;

void AskForHugePages(void* buffer, DWORD size)
{
    if (size < 2 * HUGE_PAGE)
        return;
    uintptr_t start = (reinterpret_cast<uintptr_t>(buffer) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + size) & ~(HUGE_PAGE - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Reads until count bytes are in target or the file ends; done counts them. False with errno set on
// a failure.
bool ReadWhole(int fd, char* target, DWORD count, DWORD* done)
{
    while (*done < count) {
        ssize_t got = read(fd, target + *done, count - *done);
        if (got > 0) {
            *done += static_cast<DWORD>(got);
            continue;
        }
        if (got == 0)
            return true;  // end of file: what was read so far is the answer
        if (errno != EINTR)
            return false;
    }
    return true;
}

// One read for the read-ahead: what it brings is kept, however short. It does not wait for the end
// of the file, so a part of a few bytes costs one read, not a second one that finds the end.
DWORD FillAhead(int fd, ReadAhead* ahead)
{
    for (;;) {
        ssize_t got = read(fd, ahead->bytes, READ_AHEAD_SIZE);
        if (got >= 0)
            return static_cast<DWORD>(got);
        if (errno != EINTR)
            return 0;
    }
}

// A small read is served from the bytes read ahead, refilled with one read when they are used up; what
// they do not hold is read from the descriptor. A failed or short read-ahead keeps what it got, and
// the rest (or the failure) comes from the descriptor, so every read reports what it would without it.
bool ReadThroughAhead(int fd, ReadAhead* ahead, char* target, DWORD count, DWORD* done)
{
    std::lock_guard<std::mutex> held(ahead->lock);
    if (ahead->start == ahead->end && count > 0 && count < READ_AHEAD_SIZE) {
        ahead->start = 0;
        ahead->end = FillAhead(fd, ahead);
    }
    DWORD served = ahead->end - ahead->start;
    if (served > count)
        served = count;
    if (served > 0)
        memcpy(target, ahead->bytes + ahead->start, served);
    ahead->start += served;
    *done = served;
    return ReadWhole(fd, target, count, done);
}

}  // namespace

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped)
{
    HoldIfEnding();
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (overlapped != nullptr || (buffer == nullptr && bytesToRead > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<HandleRecord> record = LookupHandle(file, HandleKind::File);
    if (!record)
        return FALSE;

    AskForHugePages(buffer, bytesToRead);
    char* target = static_cast<char*>(buffer);
    DWORD done = 0;
    bool complete = record->ahead ? ReadThroughAhead(record->fd, record->ahead.get(), target, bytesToRead, &done)
                                  : ReadWhole(record->fd, target, bytesToRead, &done);
    if (bytesRead != nullptr)
        *bytesRead = done;
    if (!complete) {
        SetLastError(TransferError(errno, ERROR_READ_FAULT));
        return FALSE;
    }
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped)
{
    HoldIfEnding();
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    if (overlapped != nullptr || (buffer == nullptr && bytesToWrite > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<HandleRecord> record = LookupHandle(file, HandleKind::File);
    if (!record)
        return FALSE;

    const char* source = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < bytesToWrite) {
        ssize_t count = write(record->fd, source + done, bytesToWrite - done);
        if (count > 0) {
            done += static_cast<DWORD>(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        DWORD code = count == 0 ? ERROR_WRITE_FAULT : TransferError(errno, ERROR_WRITE_FAULT);
        if (bytesWritten != nullptr)
            *bytesWritten = done;
        SetLastError(code);
        return FALSE;
    }
    if (bytesWritten != nullptr)
        *bytesWritten = done;
    return TRUE;
}
