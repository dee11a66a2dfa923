// CreateMutexA. A named mutex is a lock file in a folder private to the user (see MutexFolder); each
// handle holds a shared open-file-description lock on it, which the kernel drops when the handle is
// closed or its process dies, so the name vanishes with its last holder. A new opener that can take
// the lock exclusively is the first; it then turns its lock into a shared one (atomically, so no other
// opener can slip in between).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "layer/core/error_codes.h"
#include "layer/core/handle_table.h"

namespace {

// Longest encoded name kept readable in the file name; longer ones are named by their hash.
const size_t MAX_ENCODED_NAME = 200;

HANDLE FailMutex(int fd, DWORD code)
{
    if (fd >= 0)
        close(fd);
    SetLastError(code);
    return nullptr;
}

// The user's folder for mutex files: parcella in the session's runtime folder, which the desktop
// gives every user, else /tmp/parcella-<uid>. Refused when it is not a private folder of this user.
uint8_t MutexFolder(std::string* folder)
{
    std::string path;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        path = std::string(runtime) + "/parcella";
    } else {
        char fallback[64];
        snprintf(fallback, sizeof fallback, "/tmp/parcella-%u", static_cast<unsigned>(getuid()));
        path = fallback;
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return 0;
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid() ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return 0;
    *folder = path;
    return 1;
}

// Letters, digits, '-' and '_' stand for themselves, every other byte as %XX: no name can leave the
// folder or clash with another name. Names are case-sensitive, as on Windows.
std::string MutexFileName(const char* name)
{
    std::string encoded = "mutex-";
    for (const char* c = name; *c != '\0'; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '_') {
            encoded += static_cast<char>(byte);
        } else {
            char escape[4];
            snprintf(escape, sizeof escape, "%%%02X", byte);
            encoded += escape;
        }
    }
    if (encoded.size() <= MAX_ENCODED_NAME)
        return encoded;
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (const char* c = name; *c != '\0'; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
    char hashed[32];
    snprintf(hashed, sizeof hashed, "mutex-#%016llx", static_cast<unsigned long long>(hash));
    return hashed;
}

int SetLock(int fd, short type, int command)
{
    struct flock lock;
    memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    int result;
    do
        result = fcntl(fd, command, &lock);
    while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES mutexAttributes, BOOL initialOwner, LPCSTR name)
{
    (void)mutexAttributes;
    (void)initialOwner;
    auto record = std::make_shared<HandleRecord>();
    record->kind = HandleKind::Mutex;
    if (name == nullptr || name[0] == '\0') {
        HANDLE handle = InsertHandle(std::move(record));
        SetLastError(ERROR_SUCCESS);
        return handle;
    }
    if (strlen(name) > MAX_PATH)
        return FailMutex(-1, ERROR_FILENAME_EXCED_RANGE);

    std::string folder;
    if (MutexFolder(&folder) != 1)
        return FailMutex(-1, ERROR_ACCESS_DENIED);
    std::string path = folder + "/" + MutexFileName(name);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return FailMutex(-1, ErrorFromErrno(errno, ERROR_ACCESS_DENIED));

    uint8_t existed = 0;
    if (SetLock(fd, F_WRLCK, F_OFD_SETLK) != 0) {
        if (errno != EAGAIN && errno != EACCES)
            return FailMutex(fd, ErrorFromErrno(errno, ERROR_GEN_FAILURE));
        existed = 1;
    }
    // The first opener converts its exclusive lock in place; later ones wait at most for that.
    if (SetLock(fd, F_RDLCK, existed == 1 ? F_OFD_SETLKW : F_OFD_SETLK) != 0)
        return FailMutex(fd, ErrorFromErrno(errno, ERROR_GEN_FAILURE));

    record->fd = fd;
    HANDLE handle = InsertHandle(std::move(record));
    SetLastError(existed == 1 ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}
