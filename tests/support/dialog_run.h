// A dialog run on a thread of its own, as a program's main thread runs it, while the test acts on it
// from its own thread as the user would (see dialog_user.h).
#pragma once

#include <atomic>
#include <thread>

#include "win_api.h"

struct DialogRun {
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<INT_PTR> result{0};
    HWND window = NULL;  // once WaitForDialog has found it
};

// Starts DialogBoxParamA with the test's template and this dialog procedure.
void StartDialog(DialogRun* run, int templateId, DLGPROC procedure, LPARAM parameter);
// Waits until the dialog with this caption is shown; its window, or null when it is not in time.
HWND WaitForDialog(DialogRun* run, const char* caption, DWORD timeoutMs);
// Waits until the dialog has ended and hands back what DialogBoxParamA returned. A dialog that is
// still open after the time is a failure: it is closed, and the result is -2.
INT_PTR WaitForDialogResult(DialogRun* run, DWORD timeoutMs);
// After a failed expectation (from TearDown): answers every box and cancels the dialog until its
// thread has ended.
void FinishDialog(DialogRun* run);
