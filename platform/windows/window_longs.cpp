// A window's values by index, as GetWindowLongPtrA and SetWindowLongPtrA reach them: the procedure
// (another one put in front of it, as a control does to take some of another window's messages), the
// id, and the styles to read.
#include "window_system.h"

LONG_PTR GetWindowLongPtrA(HWND handle, int index)
{
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    Window* window = FindWindowOrFailLocked(handle);
    if (window == nullptr)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return (LONG_PTR)window->procedure;
    case GWLP_ID:
        return window->id;
    case GWL_STYLE:
        return (LONG)window->style;
    case GWL_EXSTYLE:
        return (LONG)window->exStyle;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND handle, int index, LONG_PTR value)
{
    WindowSystem& system = TheWindowSystem();
    std::lock_guard<std::mutex> held(system.lock);
    Window* window = FindWindowOrFailLocked(handle);
    if (window == nullptr)
        return 0;
    LONG_PTR previous = 0;
    switch (index) {
    case GWLP_WNDPROC:
        // Every message goes to the procedure: there must be one.
        if (value == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        previous = (LONG_PTR)window->procedure;
        window->procedure = (WNDPROC)value;
        return previous;
    case GWLP_ID:
        previous = window->id;
        window->id = (int)value;
        // Senders remember a dialog's items by their ids.
        system.shape.fetch_add(1);
        return previous;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}
