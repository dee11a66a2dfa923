// GetCurrentDirectoryA: the length written without the zero; when the buffer is too small, the length
// needed with the zero, and nothing written; 0 on failure.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "../files/error_codes.h"

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    char* folder = getcwd(nullptr, 0);
    if (folder == nullptr) {
        SetLastError(ErrorFromErrno(errno, ERROR_GEN_FAILURE));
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
