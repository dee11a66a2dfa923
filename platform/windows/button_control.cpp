// Buttons: push buttons, the default push button and group boxes. A click tells the parent with
// WM_COMMAND (the button's id, BN_CLICKED) as Windows does.
#include "window_system.h"

LRESULT ButtonProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != BM_CLICK)
        return DefWindowProcA(handle, message, wParam, lParam);
    HWND parent = nullptr;
    int id = 0;
    {
        std::lock_guard<std::mutex> held(TheWindowSystem().lock);
        Window* button = FindWindowLocked(handle);
        if (button == nullptr || !IsPushButton(button) || button->enabled != 1)
            return 0;
        parent = button->parent;
        id = button->id;
    }
    if (parent != nullptr)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)handle);
    return 0;
}
