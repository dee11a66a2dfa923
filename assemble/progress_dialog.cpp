// The assemble program's progress window: runs AssembleWorker and ends with 0 when its exit code is 1.
#include "progress_dialog.h"

#include "assemble_job.h"
#include "file_transfer.h"
#include "progress_window.h"

// One progress window per process at a time: its job and the worker thread.
static AssembleJob* currentJob = NULL;
static HANDLE workerThread = NULL;

INT_PTR CALLBACK ProgressDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;

    if (message == WM_INITDIALOG) {
        currentJob = (AssembleJob*)lParam;
        currentJob->window = window;
        if (StartProgressWorker(window, AssembleWorker, currentJob, &workerThread) != 1)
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
        if (exitCode == 1)
            EndDialog(window, 0);
        else
            EndDialog(window, -1);
        return TRUE;
    }

    // No way to close the window early: Enter, Esc and close requests change nothing.
    return FALSE;
}
