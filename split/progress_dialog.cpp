// The split program's progress window: runs SplitWorker and ends with 0 when the split succeeded.
#include "progress_dialog.h"

#include "file_transfer.h"
#include "progress_window.h"
#include "split_job.h"

// One progress window per process at a time: its job and the worker thread.
static SplitJob* currentJob = NULL;
static HANDLE workerThread = NULL;

INT_PTR CALLBACK ProgressDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;

    if (message == WM_INITDIALOG) {
        currentJob = (SplitJob*)lParam;
        currentJob->window = window;
        if (StartProgressWorker(window, SplitWorker, currentJob, &workerThread) != 1)
            EndDialog(window, -1);
        return TRUE;
    }

    if (message == WM_WORKER_DONE) {
        DWORD exitCode = 0;
        if (WaitForProgressWorker(workerThread, &exitCode) != 1) {
            EndDialog(window, -1);
            return TRUE;
        }
        workerThread = NULL;
        if (currentJob->succeeded == 1)
            EndDialog(window, 0);
        else
            EndDialog(window, -1);
        return TRUE;
    }

    // No way to close the window early: Enter, Esc and close requests change nothing.
    return FALSE;
}
