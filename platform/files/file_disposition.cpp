// SetFileInformationByHandle with FileDispositionInfo: a file marked for deletion through its handle.
// Windows removes a marked file when its last handle is closed, and also when its process ends however
// it ends, so a file that is being made carries the mark until it is complete and nothing half-made
// keeps a name. A name removed only at the close would outlive a killed process on Linux; so a file
// that the handle made and that is still empty is made anew without a name (O_TMPFILE) in its folder,
// where the system frees it with the process, and takes its name again (linkat) when it is unmarked.
// Where the file system makes no file without a name, or the file holds data already, the name stays
// until the handle is closed or the layer ends the process.
#include <cerrno>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../core/error_codes.h"
#include "../core/handle_table.h"
#include "folder_paths.h"

namespace {

// Marks change rarely: one lock for all of them keeps two threads of one handle apart.
std::mutex markLock;

BOOL FailDisposition(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

// Puts a file without a name, in the folder of the handle's file and with its lock (and the mode and
// owner of a file that was emptied), behind the handle in place of that empty file, whose name goes.
// False when the file system makes no such file or the file is not one to replace (it holds data, or
// its name leads elsewhere now): the name stays then.
bool TakeUnnamedPlace(HandleRecord* record)
{
    FileDisposition* disposition = record->disposition.get();
    const char* name = disposition->name.c_str();
    struct stat current;
    struct stat named;
    if (disposition->access == O_RDONLY || fstat(record->fd, &current) != 0 || current.st_size != 0 ||
        current.st_nlink != 1 || lstat(name, &named) != 0 || named.st_dev != current.st_dev ||
        named.st_ino != current.st_ino)
        return false;

    int fresh = open(FolderOf(disposition->name).c_str(), O_TMPFILE | disposition->access | O_CLOEXEC,
                     current.st_mode & 0777);
    if (fresh < 0)
        return false;
    if (flock(fresh, (disposition->exclusive == 1 ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        close(fresh);
        return false;
    }
    // A file made by this open was made with the same mode; one that was emptied has its own.
    if (disposition->emptied == 1) {
        int ignored = fchown(fresh, current.st_uid, current.st_gid);
        (void)ignored;
        fchmod(fresh, current.st_mode & 07777);
    }
    // The name goes while the old file is still held, so that nobody opens it in between.
    if (unlink(name) != 0) {
        close(fresh);
        return false;
    }
    // Onto a descriptor that is open this does not fail; the old file goes with it.
    dup3(fresh, record->fd, O_CLOEXEC);
    close(fresh);
    return true;
}

// Gives the file without a name the handle's name again; 0 or the error.
DWORD GiveNameBack(HandleRecord* record)
{
    const char* name = record->disposition->name.c_str();
    // Through the descriptor where the process may do that, else through the process's view of it.
    if (linkat(record->fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != EEXIST) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", record->fd);
        if (linkat(AT_FDCWD, path, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0)
            return 0;
    }
    return errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno, ERROR_ACCESS_DENIED);
}

}  // namespace

BOOL SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS informationClass, LPVOID information,
                                DWORD bufferSize)
{
    std::shared_ptr<HandleRecord> record = LookupHandle(file, HandleKind::File);
    if (!record)
        return FALSE;
    if (informationClass != FileDispositionInfo || information == nullptr ||
        bufferSize < sizeof(FILE_DISPOSITION_INFO))
        return FailDisposition(ERROR_INVALID_PARAMETER);
    FileDisposition* disposition = record->disposition.get();
    if (disposition == nullptr)
        return FailDisposition(ERROR_ACCESS_DENIED);  // opened without DELETE

    std::lock_guard<std::mutex> held(markLock);
    if (static_cast<const FILE_DISPOSITION_INFO*>(information)->DeleteFile != 0) {
        if (disposition->marked == 1)
            return TRUE;
        if ((disposition->created == 1 || disposition->emptied == 1) && TakeUnnamedPlace(record.get()))
            disposition->unnamed = 1;
        disposition->marked = 1;
        return TRUE;
    }
    if (disposition->marked != 1)
        return TRUE;
    if (disposition->unnamed == 1) {
        DWORD code = GiveNameBack(record.get());
        if (code != 0)
            return FailDisposition(code);
        disposition->unnamed = 0;
    }
    disposition->marked = 0;
    return TRUE;
}
