// The programs' message boxes: every box goes through ShowMessageBox, where its texts are handed to
// the system in the process's code page.
#include "message_boxes.h"

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    char shownText[SYSTEM_TEXT_SIZE];
    char shownCaption[SYSTEM_TEXT_SIZE];
    return MessageBoxA(owner, SystemText(text, shownText, sizeof(shownText)),
                       SystemText(caption, shownCaption, sizeof(shownCaption)), type);
}

void ShowError(const char* text)
{
    ShowMessageBox(NULL, text, CAPTION_ERROR, MB_ICONERROR);
}

void ShowWarning(const char* text)
{
    ShowMessageBox(NULL, text, CAPTION_WARNING, MB_ICONWARNING);
}

void ShowInfo(const char* text)
{
    ShowMessageBox(NULL, text, CAPTION_INFORMATION, MB_ICONINFORMATION);
}

uint8_t ShowErrorOwned(HWND owner, const char* text)
{
    return ShowMessageBox(owner, text, CAPTION_ERROR, MB_ICONERROR) != 0 ? 1 : 0;
}

void ShowWarningOwned(HWND owner, const char* text)
{
    ShowMessageBox(owner, text, CAPTION_WARNING, MB_ICONWARNING);
}
