// DeleteFileA with Windows' refusals: folders, read-only files (no write permission bit) and files
// that someone holds open through the layer stay where they are.
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "error_codes.h"
#include "handle_table.h"

BOOL DeleteFileA(LPCSTR fileName)
{
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat status;
    if (lstat(fileName, &status) != 0) {
        int error = errno;
        SetLastError(error == ENOENT ? MissingPathError(fileName) : ErrorFromErrno(error, ERROR_ACCESS_DENIED));
        return FALSE;
    }
    if (S_ISDIR(status.st_mode) ||
        (S_ISREG(status.st_mode) && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Every handle of the layer holds a lock on its file: a free exclusive lock means nobody has it open.
    int fd = -1;
    if (S_ISREG(status.st_mode)) {
        fd = open(fileName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    int result = unlink(fileName);
    int error = errno;
    if (fd >= 0)
        close(fd);
    if (result != 0) {
        SetLastError(error == ENOENT ? MissingPathError(fileName) : ErrorFromErrno(error, ERROR_ACCESS_DENIED));
        return FALSE;
    }
    return TRUE;
}
