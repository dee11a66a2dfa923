// MoveFileExA on rename(2), with Windows' refusals: folders, a read-only file in the way, files that
// someone holds open through the layer, and names that Windows cannot have. rename(2) replaces the
// name it is given: a link in the way is replaced itself, never what it leads to.
#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include "layer/core/error_codes.h"
#include "layer/files/file_names.h"
#include "held_file.h"

namespace {

BOOL FailMove(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

DWORD PathError(const char* path, int error)
{
    return error == ENOENT ? MissingPathError(path) : ErrorFromErrno(error, ERROR_ACCESS_DENIED);
}

}  // namespace

BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags)
{
    if (existingFileName == nullptr || newFileName == nullptr || (flags & ~MOVEFILE_REPLACE_EXISTING) != 0)
        return FailMove(ERROR_INVALID_PARAMETER);
    if (IsNameWindowsCannotHave(existingFileName) == 1 || IsNameWindowsCannotHave(newFileName) == 1)
        return FailMove(ERROR_INVALID_NAME);

    // Files only: the programs move no folder.
    struct stat existing;
    if (lstat(existingFileName, &existing) != 0)
        return FailMove(PathError(existingFileName, errno));
    if (S_ISDIR(existing.st_mode))
        return FailMove(ERROR_ACCESS_DENIED);

    struct stat inTheWay;
    uint8_t replaces = lstat(newFileName, &inTheWay) == 0 ? 1 : 0;
    if (replaces == 1) {
        if ((flags & MOVEFILE_REPLACE_EXISTING) == 0)
            return FailMove(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(inTheWay.st_mode) ||
            (S_ISREG(inTheWay.st_mode) && (inTheWay.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
            return FailMove(ERROR_ACCESS_DENIED);
    }

    // Neither file may be held open meanwhile; the locks keep the layer's openers out until the
    // names have moved.
    int existingLock = -1;
    int replacedLock = -1;
    if (S_ISREG(existing.st_mode) && LockUnheldFile(existingFileName, &existingLock) != 1)
        return FailMove(ERROR_SHARING_VIOLATION);
    if (replaces == 1 && S_ISREG(inTheWay.st_mode) && LockUnheldFile(newFileName, &replacedLock) != 1) {
        if (existingLock >= 0)
            close(existingLock);
        return FailMove(ERROR_SHARING_VIOLATION);
    }
    int result = rename(existingFileName, newFileName);
    int error = errno;
    if (existingLock >= 0)
        close(existingLock);
    if (replacedLock >= 0)
        close(replacedLock);
    if (result == 0)
        return TRUE;
    if (error == EXDEV)
        return FailMove(ERROR_NOT_SAME_DEVICE);
    return FailMove(PathError(newFileName, error));
}
