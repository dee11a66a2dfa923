// The last-error value, one per thread as on Windows.
#include "layer/core/errors.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

void SetLastError(DWORD code)
{
    lastError = code;
}

DWORD GetLastError(void)
{
    return lastError;
}
