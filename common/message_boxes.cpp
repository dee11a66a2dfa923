// The five message boxes: one OK button, the caption and icon of their kind.
#include "message_boxes.h"

void ShowError(const char* text)
{
    MessageBoxA(NULL, text, CAPTION_ERROR, MB_ICONERROR);
}

void ShowWarning(const char* text)
{
    MessageBoxA(NULL, text, CAPTION_WARNING, MB_ICONWARNING);
}

void ShowInfo(const char* text)
{
    MessageBoxA(NULL, text, CAPTION_INFORMATION, MB_ICONINFORMATION);
}

void ShowErrorOwned(HWND owner, const char* text)
{
    MessageBoxA(owner, text, CAPTION_ERROR, MB_ICONERROR);
}

void ShowWarningOwned(HWND owner, const char* text)
{
    MessageBoxA(owner, text, CAPTION_WARNING, MB_ICONWARNING);
}
