// GetFileSecurityA and SetKernelObjectSecurity: what a file lets others do, read from one file and
// given to another through its handle. The permission bits stand for the access list, the owner and
// the group for Windows' own; the descriptor is the layer's, and the programs only pass it on.
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "layer/core/error_codes.h"
#include "layer/core/handle_table.h"
#include "layer/files/file_names.h"

namespace {

const uint32_t DESCRIPTOR_TAG = 0x50534431;  // "PSD1"

struct LayerSecurityDescriptor {
    uint32_t tag;
    SECURITY_INFORMATION present;
    uint32_t mode;  // permission bits only: set-id and sticky bits are never passed on
    uint32_t owner;
    uint32_t group;
};

const SECURITY_INFORMATION KNOWN_PARTS =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

BOOL FailSecurity(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

}  // namespace

BOOL GetFileSecurityA(LPCSTR fileName, SECURITY_INFORMATION requested, PSECURITY_DESCRIPTOR descriptor, DWORD length,
                      LPDWORD lengthNeeded)
{
    if (fileName == nullptr || lengthNeeded == nullptr || (requested & ~KNOWN_PARTS) != 0)
        return FailSecurity(ERROR_INVALID_PARAMETER);
    if (IsNameWindowsCannotHave(fileName) == 1)
        return FailSecurity(ERROR_INVALID_NAME);
    struct stat status;
    if (stat(fileName, &status) != 0) {
        int error = errno;
        return FailSecurity(error == ENOENT ? MissingPathError(fileName) : ErrorFromErrno(error, ERROR_ACCESS_DENIED));
    }
    *lengthNeeded = sizeof(LayerSecurityDescriptor);
    if (descriptor == nullptr || length < sizeof(LayerSecurityDescriptor))
        return FailSecurity(ERROR_INSUFFICIENT_BUFFER);
    LayerSecurityDescriptor read = {DESCRIPTOR_TAG, requested, static_cast<uint32_t>(status.st_mode & 0777),
                                    static_cast<uint32_t>(status.st_uid), static_cast<uint32_t>(status.st_gid)};
    std::memcpy(descriptor, &read, sizeof read);
    return TRUE;
}

BOOL SetKernelObjectSecurity(HANDLE object, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor)
{
    std::shared_ptr<HandleRecord> record = LookupHandle(object, HandleKind::File);
    if (!record)
        return FALSE;
    LayerSecurityDescriptor given;
    if (descriptor == nullptr)
        return FailSecurity(ERROR_INVALID_PARAMETER);
    std::memcpy(&given, descriptor, sizeof given);
    if (given.tag != DESCRIPTOR_TAG || (information & ~given.present) != 0 || (information & ~KNOWN_PARTS) != 0)
        return FailSecurity(ERROR_INVALID_PARAMETER);

    if ((information & DACL_SECURITY_INFORMATION) != 0 && fchmod(record->fd, given.mode) != 0)
        return FailSecurity(ErrorFromErrno(errno, ERROR_ACCESS_DENIED));
    uid_t owner =
        (information & OWNER_SECURITY_INFORMATION) != 0 ? static_cast<uid_t>(given.owner) : static_cast<uid_t>(-1);
    gid_t group =
        (information & GROUP_SECURITY_INFORMATION) != 0 ? static_cast<gid_t>(given.group) : static_cast<gid_t>(-1);
    if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) && fchown(record->fd, owner, group) != 0)
        return FailSecurity(ErrorFromErrno(errno, ERROR_ACCESS_DENIED));
    return TRUE;
}
