#include "dialog_user.h"

#ifndef _WIN32
#include "layer/automation.h"
#endif

#ifdef _WIN32

void PrepareDialogs(void)
{
    INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
}

HINSTANCE TestInstance(void)
{
    return GetModuleHandleA(NULL);
}

void PressEnterEscapeAndClose(HWND dialog)
{
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);  // the dialog manager turns it into IDCANCEL
}

#else

void PrepareDialogs(void)
{
    LayerEnableAutomation();
}

HINSTANCE TestInstance(void)
{
    return LayerProgramInstance();
}

void PressEnterEscapeAndClose(HWND dialog)
{
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

#endif
