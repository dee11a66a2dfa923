// The assemble program's progress window (dialog 103): runs AssembleWorker and ends with 0 when its
// exit code is 1.
#pragma once

#include "win_api.h"

INT_PTR CALLBACK ProgressDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
