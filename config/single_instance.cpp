// One configuration program at a time: the first instance creates the named mutex and keeps it for
// the life of its process; a later one finds it already there.
#include "single_instance.h"

#include "win_api.h"

uint8_t IsAlreadyRunning(void)
{
    // A value left over from an earlier call must not pass for the answer of this one.
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexA(NULL, FALSE, SINGLE_INSTANCE_MUTEX);
    // The handle is never closed: the process holds the name until it ends.
    if (mutex != NULL && GetLastError() == ERROR_ALREADY_EXISTS)
        return 1;
    return 0;
}
