// The assemble program's progress window: runs AssembleWorker and ends with 0 when its exit code is 1.
// When the session ends, and the process with it, it says what the run leaves.
#include "progress_dialog.h"

#include <cstdlib>

#include "assemble_job.h"
#include "file_transfer.h"
#include "progress_window.h"
#include "text_routines.h"

// One progress window per process at a time: its job and the worker thread.
static AssembleJob* currentJob = NULL;
static HANDLE workerThread = NULL;

// The join file carries the mark for deletion until the join is complete, so it goes with the
// process, and the target is as it was.
static void TellJoinStopped(const AssembleJob* job)
{
    char* text = (char*)std::malloc(StringLength(job->targetPath) + 64);
    if (text == NULL)
        return;
    lstrcpyA(text, "abgebrochen: nichts zusammengefügt, ");
    lstrcatA(text, job->targetPath);
    lstrcatA(text, " ist unverändert");
    OutputDebugStringA(text);
    std::free(text);
}

INT_PTR CALLBACK ProgressDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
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

    if (message == WM_ENDSESSION) {
        if (wParam != 0 && currentJob != NULL)
            TellJoinStopped(currentJob);
        return TRUE;
    }

    // No way to close the window early: Enter, Esc and close requests change nothing.
    return FALSE;
}
