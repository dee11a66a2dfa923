// What both programs' progress windows share: the bar's range, starting the worker, and waiting for
// the worker thread to end once it has said it is done.
#include "progress_window.h"

#include "file_transfer.h"

uint8_t StartProgressWorker(HWND window, LPTHREAD_START_ROUTINE worker, void* job, HANDLE* thread)
{
    // The bar answers its previous range, never 0; a 0 means there is no bar.
    LRESULT previous = SendDlgItemMessageA(window, IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, PROGRESS_RANGE));
    if (previous == 0)
        return 0;

    *thread = CreateThread(NULL, 0, worker, job, 0, NULL);
    if (*thread == NULL)
        return 0;
    return 1;
}

uint8_t WaitForProgressWorker(HANDLE thread, DWORD* exitCode)
{
    // The worker posts its message right before it ends, so this wait is short; nothing else is
    // handled meanwhile, which is why the worker sends nothing after posting.
    do {
        if (!GetExitCodeThread(thread, exitCode))
            return 0;
    } while (*exitCode == STILL_ACTIVE);

    CloseHandle(thread);
    return 1;
}
