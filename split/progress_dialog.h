// The split program's progress window (dialog 103): runs SplitWorker and ends with 0 when it succeeded.
#pragma once

#include "win_api.h"

INT_PTR CALLBACK ProgressDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
