// The split program's progress window: runs SplitWorker and ends with 0 when the split succeeded.
// When the session ends, and the process with it, it says what the run leaves.
#include "progress_dialog.h"

#include "file_transfer.h"
#include "progress_window.h"
#include "split_job.h"

// One progress window per process at a time: its job and the worker thread.
static SplitJob* currentJob = NULL;
static HANDLE workerThread = NULL;

// The part being written carries the mark for deletion, so it goes with the process; the parts
// before it are complete.
static void TellSplitStopped(const SplitJob* job)
{
    char text[64];
    if (job->partsWritten == 0)
        lstrcpyA(text, "abgebrochen: keine Teildatei geschrieben");
    else
        wsprintfA(text, "abgebrochen: Teildateien 00000 bis %.5lu geschrieben", (DWORD)(job->partsWritten - 1));
    OutputDebugStringA(text);
}

INT_PTR CALLBACK ProgressDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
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

    if (message == WM_ENDSESSION) {
        if (wParam != 0 && currentJob != NULL)
            TellSplitStopped(currentJob);
        return TRUE;
    }

    // No way to close the window early: Enter, Esc and close requests change nothing.
    return FALSE;
}
