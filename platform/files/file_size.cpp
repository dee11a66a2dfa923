// GetFileSize: the low 32 bits as result, the high ones through the pointer. Success leaves the last
// error as it was, since callers clear it before and read it after to tell 0xFFFFFFFF from failure.
#include <cerrno>

#include <sys/stat.h>

#include "layer/core/error_codes.h"
#include "layer/core/handle_table.h"
#include "layer/files/files.h"

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh)
{
    std::shared_ptr<HandleRecord> record = LookupHandle(file, HandleKind::File);
    if (!record)
        return INVALID_FILE_SIZE;
    struct stat status;
    if (fstat(record->fd, &status) != 0) {
        SetLastError(ErrorFromErrno(errno, ERROR_GEN_FAILURE));
        return INVALID_FILE_SIZE;
    }
    uint64_t size = static_cast<uint64_t>(status.st_size);
    if (fileSizeHigh != nullptr)
        *fileSizeHigh = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}
