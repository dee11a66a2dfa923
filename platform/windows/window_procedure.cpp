// Where a message is handled: a dialog's procedure first (TRUE means handled), then the built-in
// handling of the window's class, and DefWindowProcA for what nobody else takes.
#include "window_system.h"

LRESULT DeliverMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowKind kind;
    DLGPROC dialogProc;
    {
        std::lock_guard<std::mutex> held(TheWindowSystem().lock);
        Window* window = FindWindowLocked(handle);
        if (window == nullptr)
            return 0;
        kind = window->kind;
        dialogProc = window->dialogProc;
    }
    switch (kind) {
    case KIND_DIALOG:
        if (dialogProc != nullptr) {
            INT_PTR handled = dialogProc(handle, message, wParam, lParam);
            if (handled != FALSE)
                return handled;
        }
        return DefaultDialogHandling(handle, message, wParam, lParam);
    case KIND_STATIC:
    case KIND_EDIT:
        // Their state is their text; typing is the dialog manager's.
        return DefWindowProcA(handle, message, wParam, lParam);
    case KIND_BUTTON:
        return ButtonProcedure(handle, message, wParam, lParam);
    case KIND_PROGRESS:
        return ProgressBarProcedure(handle, message, wParam, lParam);
    case KIND_UPDOWN:
        return UpDownProcedure(handle, message, wParam, lParam);
    }
    return 0;
}

LRESULT DefaultDialogHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        // A dialog is not destroyed by a close request: it becomes Cancel, and the dialog procedure
        // decides.
        HWND cancel = nullptr;
        {
            std::lock_guard<std::mutex> held(TheWindowSystem().lock);
            Window* window = FindWindowLocked(dialog);
            if (window == nullptr)
                return 0;
            for (HWND child : window->children) {
                if (FindWindowLocked(child)->id == IDCANCEL)
                    cancel = child;
            }
        }
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
        return 0;
    }
    return DefWindowProcA(dialog, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (HandleTextMessage(handle, message, wParam, lParam, &result))
        return result;
    switch (message) {
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4) {
            HWND top = nullptr;
            {
                std::lock_guard<std::mutex> held(TheWindowSystem().lock);
                Window* window = TopLevelOfLocked(FindWindowLocked(handle));
                if (window != nullptr)
                    top = window->handle;
            }
            if (top != nullptr)
                SendMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0u) == SC_CLOSE)
            SendMessageA(handle, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    default:
        return 0;
    }
}
