// The part size dialog (102): puts the part size together from bytes, kilobytes, megabytes and
// gigabytes. The creation parameter is the address of the caller's uint32_t.
#pragma once

#include "win_api.h"

INT_PTR CALLBACK PartSizeDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
