// Running the programs' dialogs in a test and acting on them as a person would: the real dialog
// manager on Windows, the layer's window system in automation mode on Linux.
#pragma once

#include "win_api.h"

// Once per test, before the first dialog: the common controls, or the layer's automation mode.
void PrepareDialogs(void);
// The instance whose resources hold the test's dialog templates.
HINSTANCE TestInstance(void);
// What Enter, Esc and the close request (Alt+F4, the terminal's interrupt key) become for a dialog:
// the commands IDOK and IDCANCEL, handed to it directly, so that they arrive also while an owned box
// keeps the dialog from input.
void PressEnterEscapeAndClose(HWND dialog);
