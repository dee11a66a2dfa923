// CloseHandle for every kind of object in the handle table. A file's name is settled first (a marked
// file loses it, one made without a name takes it), then its descriptor is closed.
#include <cerrno>

#include <unistd.h>

#include "layer/core/error_codes.h"
#include "layer/core/handle_table.h"
#include "layer/files/file_disposition.h"

BOOL CloseHandle(HANDLE object)
{
    std::shared_ptr<HandleRecord> record = TakeHandle(object);
    if (record == nullptr)
        return FALSE;
    DWORD named = SettleFileName(record.get());
    // When no call on another thread still uses the object, close it here so that a failing close
    // (a write-back error) reaches the caller; otherwise the last user's reference closes it.
    if (record->fd >= 0 && record.use_count() == 1) {
        int fd = record->fd;
        record->fd = -1;
        if (close(fd) != 0) {
            SetLastError(ErrorFromErrno(errno, ERROR_GEN_FAILURE));
            return FALSE;
        }
    }
    if (named != 0) {
        SetLastError(named);
        return FALSE;
    }
    return TRUE;
}
