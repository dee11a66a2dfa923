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

uint8_t ShowErrorOwned(HWND owner, const char* text)
{
    return MessageBoxA(owner, text, CAPTION_ERROR, MB_ICONERROR) != 0 ? 1 : 0;
}

void ShowWarningOwned(HWND owner, const char* text)
{
    MessageBoxA(owner, text, CAPTION_WARNING, MB_ICONWARNING);
}
