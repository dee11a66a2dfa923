// The configuration dialog (101): the exchange buffer size, and the uninstall.
#pragma once

#include "win_api.h"

INT_PTR CALLBACK ConfigDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
