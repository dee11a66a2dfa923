// GetCurrentDirectoryA: the length written without the zero; when the buffer is too small, the length
// needed with the zero, and nothing written; 0 on failure. A folder whose path holds a double quote
// or a control character is one that Windows cannot have: a command text that names it in quotes
// would end at that quote, and no file that names it (a desktop entry, a terminal line) could carry
// the control character unchanged. A check set by the process entry may refuse the folder too.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include <atomic>

#include "layer/core/error_codes.h"
#include "layer/files/current_directory.h"
#include "layer/files/file_names.h"

namespace {

std::atomic<CurrentDirectoryCheck> folderCheck{nullptr};

}  // namespace

void SetCurrentDirectoryCheck(CurrentDirectoryCheck check)
{
    folderCheck.store(check);
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    char* folder = getcwd(nullptr, 0);
    if (folder == nullptr) {
        SetLastError(ErrorFromErrno(errno, ERROR_GEN_FAILURE));
        return 0;
    }
    if (HoldsCharacterWindowsNamesLack(folder) == 1) {
        free(folder);
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    CurrentDirectoryCheck check = folderCheck.load();
    if (check != nullptr && check(folder) != 1) {
        free(folder);
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    size_t length = strlen(folder);
    DWORD result;
    if (buffer != nullptr && length < bufferLength) {
        memcpy(buffer, folder, length + 1);
        result = static_cast<DWORD>(length);
    } else {
        result = static_cast<DWORD>(length + 1);
    }
    free(folder);
    return result;
}
