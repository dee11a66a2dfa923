// Window texts: the caption of a dialog, the text of a control. Set and read through WM_SETTEXT and
// WM_GETTEXT, so that another thread's call is handled on the window's own thread.
#include <cstring>

#include "window_system.h"

bool HandleTextMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_SETTEXT && message != WM_GETTEXT && message != WM_GETTEXTLENGTH)
        return false;
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    Window* window = FindWindowLocked(handle);
    if (window == nullptr) {
        *result = 0;
        return true;
    }
    if (message == WM_SETTEXT) {
        const char* text = lParam != 0 ? (const char*)lParam : "";
        if (window->text != text) {
            window->text = text;
            NoteViewChange();
        }
        *result = TRUE;
    } else if (message == WM_GETTEXT) {
        // wParam is the buffer's size with room for the terminating zero; the answer is the count
        // copied without it.
        char* buffer = (char*)lParam;
        size_t capacity = (size_t)wParam;
        if (buffer == nullptr || capacity == 0) {
            *result = 0;
            return true;
        }
        size_t count = window->text.size() < capacity - 1 ? window->text.size() : capacity - 1;
        memcpy(buffer, window->text.data(), count);
        buffer[count] = '\0';
        *result = (LRESULT)count;
    } else {
        *result = (LRESULT)window->text.size();
    }
    return true;
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    return SendMessageA(window, WM_SETTEXT, 0, (LPARAM)text) != 0 ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int maxCount)
{
    if (buffer != nullptr && maxCount > 0)
        buffer[0] = '\0';
    if (maxCount <= 0)
        return 0;
    return (int)SendMessageA(window, WM_GETTEXT, (WPARAM)maxCount, (LPARAM)buffer);
}

int GetWindowTextLengthA(HWND window)
{
    return (int)SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr)
        return FALSE;
    return SetWindowTextA(item, text);
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int maxCount)
{
    if (buffer != nullptr && maxCount > 0)
        buffer[0] = '\0';
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr)
        return 0;
    return (UINT)GetWindowTextA(item, buffer, maxCount);
}
